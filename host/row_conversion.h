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

}  // namespace medianfilter::host::rows
