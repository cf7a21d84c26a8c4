#include "host/sample_conversion.h"

#include <algorithm>

namespace medianfilter::host {
namespace {

constexpr int32_t kReferenceDepth = 8;

int32_t ScaleLevel(int32_t level8, int32_t bit_depth) {
    return level8 << (bit_depth - kReferenceDepth);
}

}  // namespace

SampleConverter::SampleConverter(int32_t bit_depth, CpuLevel cpu_cap)
    : max_sample_((1 << bit_depth) - 1),
      max_sample_u_(static_cast<uint32_t>(max_sample_)),
      luma_black_(ScaleLevel(kLumaBlack8, bit_depth)),
      luma_span_(ScaleLevel(kLumaWhite8 - kLumaBlack8, bit_depth)),
      chroma_zero_(ScaleLevel(kChromaZero8, bit_depth)),
      chroma_span_(ScaleLevel(kChromaTop8 - kChromaZero8, bit_depth)),
      luma_table_(static_cast<std::size_t>(max_sample_) + 1),
      chroma_table_(static_cast<std::size_t>(max_sample_) + 1),
      rows_(SelectPixelRows(cpu_cap)) {
    for (int32_t sample = 0; sample <= max_sample_; ++sample) {
        luma_table_[sample] =
            static_cast<int16_t>(DivideRounded(int64_t{sample - luma_black_} * kFilterLumaWhite, luma_span_));
        chroma_table_[sample] =
            static_cast<int16_t>(DivideRounded(int64_t{sample - chroma_zero_} * kFilterChromaExtent, chroma_span_));
    }
}


}  // namespace medianfilter::host
