#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "filter/pixel.h"
#include "host/sample_conversion.h"

namespace medianfilter::host::rows {

// Sample loops of the picture conversion, one instance per sample width, so
// the loops hold no test of the format. Samples are little-endian, as on the machines the host runs on.
static_assert(std::endian::native == std::endian::little, "two-byte samples are read as native words");

template <typename Sample>
Sample LoadSample(const uint8_t* row, int32_t x) {
    Sample sample;
    std::memcpy(&sample, row + static_cast<std::size_t>(x) * sizeof(Sample), sizeof(Sample));
    return sample;
}

template <typename Sample>
void StoreSample(uint8_t* row, int32_t x, uint32_t value) {
    const auto sample = static_cast<Sample>(value);
    std::memcpy(row + static_cast<std::size_t>(x) * sizeof(Sample), &sample, sizeof(Sample));
}

template <typename Sample>
void DecodeChromaSamples(const uint8_t* row, int32_t chroma_width, const SampleConverter& converter,
                         int16_t* values) {
    for (int32_t cx = 0; cx < chroma_width; ++cx) {
        values[cx] = converter.ChromaToFilter(LoadSample<Sample>(row, cx));
    }
}

template <typename Sample>
void DecodeLumaSamples(const uint8_t* row, int32_t width, const SampleConverter& converter, int16_t* values) {
    for (int32_t x = 0; x < width; ++x) {
        values[x] = converter.LumaToFilter(LoadSample<Sample>(row, x));
    }
}

// The rounded average of count covered pixels (halves away from zero);
// count is a power of two except at a right edge that cuts 4:1:1 short.
inline int32_t RoundedAverage(int32_t sum, int32_t count) {
    switch (count) {
        case 1: return sum;
        case 2: return static_cast<int32_t>(DivideRounded(sum, 2));
        case 4: return static_cast<int32_t>(DivideRounded(sum, 4));
        case 8: return static_cast<int32_t>(DivideRounded(sum, 8));
        default: return static_cast<int32_t>(DivideRounded(sum, count));
    }
}

}  // namespace medianfilter::host::rows
