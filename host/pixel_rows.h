#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "filter/kernels.h"
#include "filter/pixel.h"
#include "host/luma_scale.h"

namespace medianfilter::host {

// The two inner loops of the picture conversion that touch every pixel:
// building pixels from decoded sample rows, and bringing the filter's
// changes back into the samples. One set per instruction set, chosen once,
// so that a frame pays for no choice.
struct PixelRowKernels {
    // Writes pixels [0, width) of a row from its decoded luma and the decoded
    // colour differences of its chroma row, each chroma value spread over
    // the 2^shift pixels it covers; indexed by the horizontal chroma shift.
    using Interleave = void (*)(const int16_t* luma, const int16_t* cb, const int16_t* cr, int32_t width,
                                Pixel* pixels);
    // Compares one row of the result with the row decoding gave: a pixel
    // whose luma changed gets its new sample in luma_row (which holds the
    // input's samples, kept everywhere else); a pixel whose cb or cr changed
    // sets its byte in cb_marks or cr_marks (one per pixel; marks are only
    // ever set, so rows that share chroma gather theirs). Returns whether
    // any pixel of the row changed. Indexed by bytes per sample less one.
    using EncodeRow = bool (*)(const Pixel* decoded, const Pixel* result, int32_t width, const LumaScale& scale,
                               uint8_t* luma_row, uint8_t* cb_marks, uint8_t* cr_marks);

    static constexpr int32_t kChromaShifts = 3;  // 4:4:4, 4:2:x and 4:1:1
    static constexpr int32_t kSampleWidths = 2;  // one or two bytes

    CpuLevel level = CpuLevel::kScalar;
    std::array<Interleave, kChromaShifts> interleave{};
    std::array<EncodeRow, kSampleWidths> encode_row{};
};

PixelRowKernels ScalarPixelRows();

// The fastest set this processor runs, no faster than cap.
PixelRowKernels SelectPixelRows(CpuLevel cap);

namespace rows {

// The plain forms, which the vector forms use for the pixels at a row's end.
template <int32_t kShiftX>
void InterleaveFrom(const int16_t* luma, const int16_t* cb, const int16_t* cr, int32_t from, int32_t width,
                    Pixel* pixels) {
    for (int32_t x = from; x < width; ++x) {
        pixels[x] = Pixel{luma[x], cb[x >> kShiftX], cr[x >> kShiftX]};
    }
}

template <typename Sample>
void StoreLumaSample(uint8_t* row, int32_t x, uint32_t value) {
    const auto sample = static_cast<Sample>(value);
    std::memcpy(row + static_cast<std::size_t>(x) * sizeof(Sample), &sample, sizeof(Sample));
}

// Pixels [from, end) of a row, as EncodeRow describes; returns whether any changed.
template <typename Sample>
bool EncodeRowFrom(const Pixel* decoded, const Pixel* result, int32_t from, int32_t end, const LumaScale& scale,
                   uint8_t* luma_row, uint8_t* cb_marks, uint8_t* cr_marks) {
    bool any = false;
    for (int32_t x = from; x < end; ++x) {
        const bool luma_changed = result[x].y != decoded[x].y;
        const bool cb_changed = result[x].cb != decoded[x].cb;
        const bool cr_changed = result[x].cr != decoded[x].cr;
        if (luma_changed) {
            StoreLumaSample<Sample>(luma_row, x, LumaSampleFromFilter(result[x].y, scale));
        }
        cb_marks[x] |= static_cast<uint8_t>(cb_changed);
        cr_marks[x] |= static_cast<uint8_t>(cr_changed);
        any = any || luma_changed || cb_changed || cr_changed;
    }
    return any;
}

}  // namespace rows
}  // namespace medianfilter::host
