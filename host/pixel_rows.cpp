#include "host/pixel_rows.h"

#include <algorithm>

#include "host/x86/pixel_rows_x86.h"

namespace medianfilter::host {
namespace {

template <typename Sample>
void DecodeSamplesScalar(const uint8_t* row, int32_t count, const SampleDecoding& decoding, int16_t* values) {
    rows::DecodeSamplesFrom<Sample>(row, 0, count, decoding, values);
}

template <int32_t kShiftX>
void InterleaveScalar(const int16_t* luma, const int16_t* cb, const int16_t* cr, int32_t width, Pixel* pixels) {
    rows::InterleaveFrom<kShiftX>(luma, cb, cr, 0, width, pixels);
}

template <typename Sample>
bool EncodeRowScalar(const Pixel* decoded, const Pixel* result, int32_t width, const SampleScale& scale,
                     uint8_t* luma_row, uint8_t* cb_marks, uint8_t* cr_marks) {
    return rows::EncodeRowFrom<Sample>(decoded, result, 0, width, scale, luma_row, cb_marks, cr_marks);
}

// The two components are averaged independently, each by its own marks, so a change in cb alone
// leaves the cr sample as it was.
template <typename Sample, int32_t kShiftX>
void AverageChromaScalar(const Pixel* first_row, int32_t rows, int32_t width, const SampleScale& scale,
                         const uint8_t* cb_marks, const uint8_t* cr_marks, uint8_t* cb_row, uint8_t* cr_row) {
    rows::AverageChromaFrom<Sample, kShiftX, &Pixel::cb>(0, first_row, rows, width, scale, cb_marks, cb_row);
    rows::AverageChromaFrom<Sample, kShiftX, &Pixel::cr>(0, first_row, rows, width, scale, cr_marks, cr_row);
}

bool AnyAboveScalar(const uint8_t* samples, int32_t count, int32_t max_sample) {
    return rows::AnyAboveFrom(samples, 0, count, max_sample);
}

}  // namespace

PixelRowKernels ScalarPixelRows() {
    PixelRowKernels kernels;
    kernels.level = CpuLevel::kScalar;
    kernels.decode_samples = {DecodeSamplesScalar<uint8_t>, DecodeSamplesScalar<uint16_t>};
    kernels.interleave = {InterleaveScalar<0>, InterleaveScalar<1>, InterleaveScalar<2>};
    kernels.encode_row = {EncodeRowScalar<uint8_t>, EncodeRowScalar<uint16_t>};
    kernels.average_chroma = {{{AverageChromaScalar<uint8_t, 0>, AverageChromaScalar<uint8_t, 1>,
                                AverageChromaScalar<uint8_t, 2>},
                               {AverageChromaScalar<uint16_t, 0>, AverageChromaScalar<uint16_t, 1>,
                                AverageChromaScalar<uint16_t, 2>}}};
    kernels.any_above = AnyAboveScalar;
    return kernels;
}

PixelRowKernels SelectPixelRows(CpuLevel cap) {
    PixelRowKernels kernels = ScalarPixelRows();
#if MEDIANFILTER_HOST_X86_ROWS
    // The lower of the two levels wins: a cap can hold a capable processor back but never enables
    // instructions it lacks.
    const CpuLevel level = std::min(cap, DetectCpuLevel());
    if (level >= CpuLevel::kSse2) {
        x86::InstallPixelRowsSse2(kernels);
    }
    // At this level both installers run, and this one must come second so that its kernels replace
    // the SSE2 ones.
    if (level >= CpuLevel::kAvx2) {
        x86::InstallPixelRowsAvx2(kernels);
    }
#else
    (void)cap;
#endif
    return kernels;
}

}  // namespace medianfilter::host
