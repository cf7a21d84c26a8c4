#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "filter/pixel.h"
#include "host/sample_conversion.h"

namespace medianfilter::host::rows {

// Row kernels of the picture conversion, one instance per sample width and
// horizontal chroma subsampling, so the loops over pixels hold no test of
// the format. Samples are little-endian, as on the machines the host runs on.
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

// One row of pixels from its luma samples and the decoded colour
// differences of its chroma row, each spread over the pixels it covers.
template <typename Sample, int32_t kShiftX>
void DecodeRow(const uint8_t* luma_row, const int16_t* cb, const int16_t* cr, int32_t width,
               const SampleConverter& converter, Pixel* pixels) {
    for (int32_t x = 0; x < width; ++x) {
        pixels[x] = Pixel{converter.LumaToFilter(LoadSample<Sample>(luma_row, x)), cb[x >> kShiftX], cr[x >> kShiftX]};
    }
}

// Whether the filter left a run of pixels exactly as decoding gave it, the
// common case that lets a row's samples stay as they came.
inline bool Unchanged(const Pixel* decoded, const Pixel* result, int32_t count) {
    return std::memcmp(decoded, result, static_cast<std::size_t>(count) * sizeof(Pixel)) == 0;
}

// Only pixels whose luma the filter changed get a new sample; the rest keep
// the input's, which the output row already holds. The filter replaces few
// pixels, so runs of pixels that it left alone are passed over whole.
inline constexpr int32_t kRunPixels = 16;

template <typename Sample>
void EncodeLuma(const Pixel* decoded, const Pixel* result, int32_t width, const SampleConverter& converter,
                uint8_t* row) {
    for (int32_t run = 0; run < width; run += kRunPixels) {
        const int32_t end = run + kRunPixels < width ? run + kRunPixels : width;
        if (Unchanged(decoded + run, result + run, end - run)) {
            continue;
        }
        for (int32_t x = run; x < end; ++x) {
            if (result[x].y != decoded[x].y) {
                StoreSample<Sample>(row, x, converter.LumaFromFilter(result[x].y));
            }
        }
    }
}

// Marks the chroma samples of one pixel row whose colour differences the
// filter changed.
template <int32_t kShiftX>
void MarkChangedChroma(const Pixel* decoded, const Pixel* result, int32_t width, uint8_t* cb_changed,
                       uint8_t* cr_changed) {
    for (int32_t run = 0; run < width; run += kRunPixels) {
        const int32_t end = run + kRunPixels < width ? run + kRunPixels : width;
        if (Unchanged(decoded + run, result + run, end - run)) {
            continue;
        }
        for (int32_t x = run; x < end; ++x) {
            const int32_t cx = x >> kShiftX;
            cb_changed[cx] |= static_cast<uint8_t>(result[x].cb != decoded[x].cb);
            cr_changed[cx] |= static_cast<uint8_t>(result[x].cr != decoded[x].cr);
        }
    }
}

// The sum of one colour difference over the pixels that a chroma sample
// covers: columns [begin, end) of rows [first_row, end_row) of the result.
inline int32_t CoveredSum(const Pixel* result, int32_t width, int32_t first_row, int32_t end_row, int32_t begin,
                          int32_t end, int16_t Pixel::*component) {
    int32_t sum = 0;
    for (int32_t y = first_row; y < end_row; ++y) {
        const Pixel* row = result + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int32_t x = begin; x < end; ++x) {
            sum += row[x].*component;
        }
    }
    return sum;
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
