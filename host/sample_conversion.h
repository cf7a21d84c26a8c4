#pragma once

#include <cstdint>
#include <vector>

#include "filter/kernels.h"
#include "host/sample_scales.h"
#include "host/pixel_rows.h"

namespace medianfilter::host {

// Video levels of 8-bit samples; higher depths scale them by 2^(depth-8).
inline constexpr int32_t kLumaBlack8 = 16;
inline constexpr int32_t kLumaWhite8 = 235;
inline constexpr int32_t kChromaZero8 = 128;
inline constexpr int32_t kChromaTop8 = 240;

// Maps samples of one bit depth to the filter's scale and back, rounding to
// nearest (halves away from zero). Every sample survives the trip to the
// filter's scale and back at depths up to 12 bits, where the filter's scale
// is the finer one; at 16 bits several samples share one filter value.
// It carries the row kernels that the picture conversion runs, chosen once
// for the processor, no faster than cpu_cap.
class SampleConverter {
public:
    explicit SampleConverter(int32_t bit_depth, CpuLevel cpu_cap = CpuLevel::kAvx2);

    int32_t max_sample() const { return max_sample_; }
    // Whether every sample, as luma and as chroma, encodes back to itself
    // from the filter value it decodes to.
    bool keeps_every_sample() const { return keeps_every_sample_; }
    const PixelRowKernels& rows() const { return rows_; }

    // Samples above max_sample (stray high bits in a 16-bit container) are
    // read as max_sample.
    int16_t LumaToFilter(uint32_t sample) const { return luma_table_[Clamped(sample)]; }
    int16_t ChromaToFilter(uint32_t sample) const { return chroma_table_[Clamped(sample)]; }
    SampleDecoding luma_decoding() const;
    SampleDecoding chroma_decoding() const;

    // Values beyond the sample range (the judgement display's bright combs)
    // are clipped to it. Inline, so that the divisions by the scale's
    // constant extents become shifts in the conversion's row loops.
    uint32_t LumaFromFilter(int32_t value) const { return LumaSampleFromFilter(value, luma_scale()); }
    SampleScale luma_scale() const { return SampleScale{luma_black_, luma_span_, max_sample_, luma_signed_words_}; }
    uint32_t ChromaFromFilter(int32_t value) const { return ChromaSampleFromFilter(value, chroma_scale()); }
    SampleScale chroma_scale() const {
        return SampleScale{chroma_zero_, chroma_span_, max_sample_, chroma_signed_words_};
    }

private:
    uint32_t Clamped(uint32_t sample) const { return sample > max_sample_u_ ? max_sample_u_ : sample; }

    int32_t bit_depth_;
    int32_t max_sample_;
    uint32_t max_sample_u_;
    int32_t luma_black_;
    int32_t luma_span_;
    int32_t chroma_zero_;
    int32_t chroma_span_;
    std::vector<int16_t> luma_table_;
    std::vector<int16_t> chroma_table_;
    WordDivision luma_word_{};
    WordDivision chroma_word_{};
    HighByteDivision luma_high_byte_{};
    HighByteDivision chroma_high_byte_{};
    CorrectedDivision luma_corrected_{};
    CorrectedDivision chroma_corrected_{};
    bool keeps_every_sample_ = true;
    bool luma_signed_words_ = false;
    bool chroma_signed_words_ = false;
    PixelRowKernels rows_;
};


}  // namespace medianfilter::host
