#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "filter/kernels.h"
#include "filter/pixel.h"
#include "host/sample_scales.h"

namespace medianfilter::host {

// The two inner loops of the picture conversion that touch every pixel:
// building pixels from decoded sample rows, and bringing the filter's
// changes back into the samples. One set per instruction set, chosen once,
// so that a frame pays for no choice.
struct PixelRowKernels {
    // Writes pixels [0, width) of a row from its decoded luma and the decoded
    // colour differences of its chroma row, each chroma value spread over
    // the 2^shift pixels it covers; indexed by the horizontal chroma shift.
    // Filter values of count samples of one plane row (one or two bytes each,
    // indexed by bytes per sample less one).
    using DecodeSamples = void (*)(const uint8_t* row, int32_t count, const SampleDecoding& decoding,
                                   int16_t* values);
    using Interleave = void (*)(const int16_t* luma, const int16_t* cb, const int16_t* cr, int32_t width,
                                Pixel* pixels);
    // Both steps at once: pixels [0, width) of a row straight from its luma
    // samples and the samples of its chroma row, as DecodeSamples and
    // Interleave give them. The vector forms run where both decodings have
    // a division in 16-bit lanes that their sample width takes (the word
    // division for one byte, also the corrected one for two) and leave the
    // rest to the plain loop. Indexed by bytes per sample less one and by
    // the horizontal chroma shift; null where a level has no such form.
    using DecodeRow = void (*)(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                               const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels);
    // Compares one row of the result with the row decoding gave: a pixel
    // whose luma changed gets its new sample in luma_row (which holds the
    // input's samples, kept everywhere else); a pixel whose cb or cr changed
    // sets its byte in cb_marks or cr_marks (one per pixel; marks are only
    // ever set, so rows that share chroma gather theirs). Returns whether
    // any pixel of the row changed. Indexed by bytes per sample less one.
    using EncodeRow = bool (*)(const Pixel* decoded, const Pixel* result, int32_t width, const SampleScale& scale,
                               uint8_t* luma_row, uint8_t* cb_marks, uint8_t* cr_marks);
    // Every chroma sample of one chroma row that covers a marked pixel (as
    // EncodeRow marks them) takes the rounded average of its colour
    // difference over the pixels it covers: rows pixel rows from first_row
    // on (one or two), 2^shift columns from its first (fewer at the right
    // edge). The other samples stay as the rows hold them. Indexed by bytes
    // per sample less one and by the horizontal chroma shift.
    using AverageChroma = void (*)(const Pixel* first_row, int32_t rows, int32_t width, const SampleScale& scale,
                                   const uint8_t* cb_marks, const uint8_t* cr_marks, uint8_t* cb_row,
                                   uint8_t* cr_row);

    // Both steps at once over the pixel rows that one chroma row covers
    // (rows of them, one or two, from first_luma_row on, one after the
    // other): every sample of those rows is encoded again from the result,
    // each luma sample from its pixel and each chroma sample as the rounded
    // average over the pixels it covers. Where the result kept what
    // decoding gave, that gives the input's own sample back, at a depth
    // where every sample comes back from its filter value (for such depths
    // alone) and over the samples the decoded pixels came from: the samples
    // come out as EncodeRow on each row and then AverageChroma give them,
    // where none of those samples lies above max_sample (see AnyAbove).
    // Reading only the result, with no comparison to branch on, costs less
    // than finding what changed. Indexed by bytes per sample less one and
    // by the horizontal chroma shift; null where a level has no such form.
    using EncodeChromaRow = void (*)(const Pixel* result, int32_t rows, int32_t width, const SampleScale& luma,
                                     const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row,
                                     uint8_t* cr_row);

    // Whether any of count two-byte samples lies above max_sample: stray
    // high bits in the container, which decoding reads as max_sample. Only
    // the two steps give such a sample back where its pixels kept their
    // values, since the one pass encodes max_sample there.
    using AnyAbove = bool (*)(const uint8_t* samples, int32_t count, int32_t max_sample);

    static constexpr int32_t kChromaShifts = 3;  // 4:4:4, 4:2:x and 4:1:1
    static constexpr int32_t kSampleWidths = 2;  // one or two bytes

    CpuLevel level = CpuLevel::kScalar;
    std::array<DecodeSamples, kSampleWidths> decode_samples{};
    std::array<Interleave, kChromaShifts> interleave{};
    std::array<std::array<DecodeRow, kChromaShifts>, kSampleWidths> decode_row{};
    std::array<EncodeRow, kSampleWidths> encode_row{};
    std::array<std::array<AverageChroma, kChromaShifts>, kSampleWidths> average_chroma{};
    std::array<std::array<EncodeChromaRow, kChromaShifts>, kSampleWidths> encode_chroma_row{};
    AnyAbove any_above = nullptr;
};

PixelRowKernels ScalarPixelRows();

// The fastest set this processor runs, no faster than cap.
PixelRowKernels SelectPixelRows(CpuLevel cap);

namespace rows {

// Samples are little-endian, as on the machines the host runs on.
static_assert(std::endian::native == std::endian::little, "two-byte samples are read as native words");

// The plain forms, which the vector forms use for the pixels at a row's end.
template <typename Sample>
void DecodeSamplesFrom(const uint8_t* row, int32_t from, int32_t count, const SampleDecoding& decoding,
                       int16_t* values) {
    const auto max_sample = static_cast<uint32_t>(decoding.max_sample);
    for (int32_t x = from; x < count; ++x) {
        Sample sample;
        std::memcpy(&sample, row + static_cast<std::size_t>(x) * sizeof(Sample), sizeof(Sample));
        values[x] = decoding.table[std::min<uint32_t>(sample, max_sample)];
    }
}

// Pixels [from, width) of a row, as DecodeRow describes.
template <typename Sample, int32_t kShiftX>
void DecodeRowFrom(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t from, int32_t width,
                   const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    const auto value = [](const uint8_t* row, int32_t x, const SampleDecoding& decoding) {
        Sample sample;
        std::memcpy(&sample, row + static_cast<std::size_t>(x) * sizeof(Sample), sizeof(Sample));
        return decoding.table[std::min<uint32_t>(sample, static_cast<uint32_t>(decoding.max_sample))];
    };
    for (int32_t x = from; x < width; ++x) {
        pixels[x] = Pixel{value(luma_row, x, luma), value(cb_row, x >> kShiftX, chroma),
                          value(cr_row, x >> kShiftX, chroma)};
    }
}

template <int32_t kShiftX>
void InterleaveFrom(const int16_t* luma, const int16_t* cb, const int16_t* cr, int32_t from, int32_t width,
                    Pixel* pixels) {
    for (int32_t x = from; x < width; ++x) {
        pixels[x] = Pixel{luma[x], cb[x >> kShiftX], cr[x >> kShiftX]};
    }
}

template <typename Sample>
void StoreSample(uint8_t* row, int32_t x, uint32_t value) {
    const auto sample = static_cast<Sample>(value);
    std::memcpy(row + static_cast<std::size_t>(x) * sizeof(Sample), &sample, sizeof(Sample));
}

// Two-byte samples [from, count), as AnyAbove describes.
inline bool AnyAboveFrom(const uint8_t* samples, int32_t from, int32_t count, int32_t max_sample) {
    for (int32_t x = from; x < count; ++x) {
        uint16_t sample;
        std::memcpy(&sample, samples + static_cast<std::size_t>(x) * sizeof(sample), sizeof(sample));
        if (sample > max_sample) {
            return true;
        }
    }
    return false;
}

// Pixels [from, end) of a row, as EncodeRow describes; returns whether any changed.
template <typename Sample>
bool EncodeRowFrom(const Pixel* decoded, const Pixel* result, int32_t from, int32_t end, const SampleScale& scale,
                   uint8_t* luma_row, uint8_t* cb_marks, uint8_t* cr_marks) {
    bool any = false;
    for (int32_t x = from; x < end; ++x) {
        const bool luma_changed = result[x].y != decoded[x].y;
        const bool cb_changed = result[x].cb != decoded[x].cb;
        const bool cr_changed = result[x].cr != decoded[x].cr;
        if (luma_changed) {
            StoreSample<Sample>(luma_row, x, LumaSampleFromFilter(result[x].y, scale));
        }
        cb_marks[x] |= static_cast<uint8_t>(cb_changed);
        cr_marks[x] |= static_cast<uint8_t>(cr_changed);
        any = any || luma_changed || cb_changed || cr_changed;
    }
    return any;
}

// The rounded average of count covered values (halves away from zero);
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

inline bool NoneMarked(const uint8_t* eight_marks) {
    uint64_t marks;
    std::memcpy(&marks, eight_marks, sizeof(marks));
    return marks == 0;
}

// One component's chroma sample cx: the rounded average over the pixels
// it covers, of the rows from first_row on.
template <typename Sample, int32_t kShiftX, int16_t Pixel::*kComponent>
void StoreChromaAverage(int32_t cx, const Pixel* first_row, int32_t rows, int32_t width, const SampleScale& scale,
                        uint8_t* chroma_row) {
    constexpr int32_t kFullColumns = 1 << kShiftX;
    const int32_t begin = cx << kShiftX;
    const int32_t columns = std::min(width - begin, kFullColumns);
    int32_t sum = 0;
    for (int32_t row = 0; row < rows; ++row) {
        const Pixel* pixels = first_row + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + begin;
        if (columns == kFullColumns) {
            for (int32_t column = 0; column < kFullColumns; ++column) {
                sum += pixels[column].*kComponent;
            }
        } else {
            for (int32_t column = 0; column < columns; ++column) {
                sum += pixels[column].*kComponent;
            }
        }
    }
    StoreSample<Sample>(chroma_row, cx, ChromaSampleFromFilter(RoundedAverage(sum, columns * rows), scale));
}

// One component of AverageChroma, from chroma sample from on. Runs of
// unmarked pixels, most of a row even where the filter was busy, are passed
// over eight at a time.
template <typename Sample, int32_t kShiftX, int16_t Pixel::*kComponent>
void AverageChromaFrom(int32_t from, const Pixel* first_row, int32_t rows, int32_t width, const SampleScale& scale,
                       const uint8_t* marks, uint8_t* chroma_row) {
    constexpr int32_t kFullColumns = 1 << kShiftX;
    constexpr int32_t kRunPixels = 8;
    constexpr int32_t kRunSamples = kRunPixels >> kShiftX;
    const int32_t chroma_width = (width + kFullColumns - 1) >> kShiftX;
    for (int32_t cx = from; cx < chroma_width; ++cx) {
        const int32_t begin = cx << kShiftX;
        if (cx % kRunSamples == 0 && begin + kRunPixels <= width && NoneMarked(marks + begin)) {
            cx += kRunSamples - 1;
            continue;
        }
        const int32_t columns = std::min(width - begin, kFullColumns);
        uint8_t marked = 0;
        for (int32_t column = 0; column < columns; ++column) {
            marked |= marks[begin + column];
        }
        if (marked == 0) {
            continue;
        }
        StoreChromaAverage<Sample, kShiftX, kComponent>(cx, first_row, rows, width, scale, chroma_row);
    }
}

// Every sample from column from on (a multiple of 2^kShiftX) of the pixel
// rows one chroma row covers, as EncodeChromaRow describes.
template <typename Sample, int32_t kShiftX>
void EncodeChromaRowFrom(int32_t from, const Pixel* result, int32_t rows, int32_t width, const SampleScale& luma,
                         const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    constexpr int32_t kFullColumns = 1 << kShiftX;
    const auto row_pixels = static_cast<std::size_t>(width);
    for (int32_t row = 0; row < rows; ++row) {
        const Pixel* pixels = result + static_cast<std::size_t>(row) * row_pixels;
        uint8_t* samples = first_luma_row + static_cast<std::size_t>(row) * row_pixels * sizeof(Sample);
        for (int32_t x = from; x < width; ++x) {
            StoreSample<Sample>(samples, x, LumaSampleFromFilter(pixels[x].y, luma));
        }
    }
    const int32_t chroma_width = (width + kFullColumns - 1) >> kShiftX;
    for (int32_t cx = from >> kShiftX; cx < chroma_width; ++cx) {
        StoreChromaAverage<Sample, kShiftX, &Pixel::cb>(cx, result, rows, width, chroma, cb_row);
        StoreChromaAverage<Sample, kShiftX, &Pixel::cr>(cx, result, rows, width, chroma, cr_row);
    }
}

}  // namespace rows
}  // namespace medianfilter::host
