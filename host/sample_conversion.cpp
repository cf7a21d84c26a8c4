#include "host/sample_conversion.h"

#include <algorithm>

namespace medianfilter::host {
namespace {

constexpr int32_t kReferenceDepth = 8;
constexpr int32_t kLumaWhiteShift = 12;
constexpr int32_t kChromaExtentShift = 11;
static_assert(1 << kLumaWhiteShift == kFilterLumaWhite && 1 << kChromaExtentShift == kFilterChromaExtent,
              "the filter's extents are powers of two");

// At 10 bits black becomes 16 << 2 = 64 and the luma span 219 becomes 876. The depth must be at
// least 8, as a negative shift is undefined.
int32_t ScaleLevel(int32_t level8, int32_t bit_depth) {
    return level8 << (bit_depth - kReferenceDepth);
}

}  // namespace

SampleConverter::SampleConverter(int32_t bit_depth, CpuLevel cpu_cap)
    : bit_depth_(bit_depth),
      max_sample_((1 << bit_depth) - 1),
      max_sample_u_(static_cast<uint32_t>(max_sample_)),
      luma_black_(ScaleLevel(kLumaBlack8, bit_depth)),
      luma_span_(ScaleLevel(kLumaWhite8 - kLumaBlack8, bit_depth)),
      chroma_zero_(ScaleLevel(kChromaZero8, bit_depth)),
      chroma_span_(ScaleLevel(kChromaTop8 - kChromaZero8, bit_depth)),
      luma_table_(static_cast<std::size_t>(max_sample_) + 1),
      chroma_table_(static_cast<std::size_t>(max_sample_) + 1),
      rows_(SelectPixelRows(cpu_cap)) {
    const SampleDecoding luma = luma_decoding();
    luma_word_ = FindWordDivision(luma.origin, luma.max_sample, luma.shift, luma.divisor);
    luma_high_byte_ = FindHighByteDivision(luma.origin, luma.max_sample, luma.shift, luma.divisor);
    luma_corrected_ = FindCorrectedDivision(luma.origin, luma.max_sample, luma.shift, luma.divisor);
    const SampleDecoding chroma = chroma_decoding();
    chroma_word_ = FindWordDivision(chroma.origin, chroma.max_sample, chroma.shift, chroma.divisor);
    chroma_high_byte_ = FindHighByteDivision(chroma.origin, chroma.max_sample, chroma.shift, chroma.divisor);
    chroma_corrected_ = FindCorrectedDivision(chroma.origin, chroma.max_sample, chroma.shift, chroma.divisor);
    luma_signed_words_ = SignedWordEncodingServes(luma_scale(), kFilterLumaWhite);
    chroma_signed_words_ = SignedWordEncodingServes(chroma_scale(), kFilterChromaExtent);
    for (int32_t sample = 0; sample <= max_sample_; ++sample) {
        luma_table_[sample] =
            static_cast<int16_t>(DivideRounded(int64_t{sample - luma_black_} * kFilterLumaWhite, luma_span_));
        chroma_table_[sample] =
            static_cast<int16_t>(DivideRounded(int64_t{sample - chroma_zero_} * kFilterChromaExtent, chroma_span_));
        const auto own = static_cast<uint32_t>(sample);
        keeps_every_sample_ = keeps_every_sample_ && LumaFromFilter(luma_table_[sample]) == own &&
                              ChromaFromFilter(chroma_table_[sample]) == own;
    }
}

// (sample - origin) * 2^extent_shift / (span8 * 2^k) at depth 8 + k is
// (sample - origin) * 2^(extent_shift - k) / span8, rounded alike: for an
// even span8 the halves are the same, and for an odd one the half that
// the wider divisor adds is never what tips the quotient.
SampleDecoding SampleConverter::luma_decoding() const {
    const int32_t extra_bits = bit_depth_ - kReferenceDepth;
    return SampleDecoding{luma_table_.data(), luma_black_, max_sample_, kLumaWhiteShift - extra_bits,
                          luma_span_ >> extra_bits, luma_word_, luma_high_byte_, luma_corrected_};
}

SampleDecoding SampleConverter::chroma_decoding() const {
    const int32_t extra_bits = bit_depth_ - kReferenceDepth;
    return SampleDecoding{chroma_table_.data(), chroma_zero_, max_sample_, kChromaExtentShift - extra_bits,
                          chroma_span_ >> extra_bits, chroma_word_, chroma_high_byte_,
                          chroma_corrected_};
}

WordDivision FindWordDivision(int32_t origin, int32_t max_sample, int32_t shift, int32_t divisor) {
    constexpr int32_t kWordMax = 32767;
    constexpr int32_t kProductShift = 15;
    constexpr int64_t kProductHalf = int64_t{1} << (kProductShift - 1);
    // The greatest distance from the origin on either side; for 8-bit luma it is max(16, 239) =
    // 239.
    const int32_t largest = std::max(origin, max_sample - origin);
    // At 16 bits the distance is 61439 for luma and 32768 for chroma, both too wide for a signed
    // 16-bit lane.
    if (largest > kWordMax || shift < 0) {
        return WordDivision{0, 0};
    }
    // The widest pre-shift leaves the most bits to the multiplier.
    int32_t pre_shift = 0;
    while (pre_shift < kProductShift && (largest << (pre_shift + 1)) <= kWordMax) {
        ++pre_shift;
    }
    // For 8-bit luma the pre-shift is 7, as 239 << 7 = 30592 still fits. That leaves 15 - 7 + 12 =
    // 20 bits, and 2^20 / 219 gives 4788 as the first candidate.
    const int32_t bits = kProductShift - pre_shift + shift;
    const int64_t ideal = (int64_t{1} << bits) / divisor;
    for (const int64_t multiplier : {ideal, ideal + 1, ideal - 1}) {
        if (multiplier <= 0 || multiplier > kWordMax) {
            continue;
        }
        bool exact = true;
        // Magnitudes are enough: DivideRounded treats both signs alike and the sign is put back
        // afterwards.
        for (int64_t a = 0; a <= largest && exact; ++a) {
            const int64_t value = ((a << pre_shift) * multiplier + kProductHalf) >> kProductShift;
            exact = value == DivideRounded(a << shift, divisor);
        }
        if (exact) {
            return WordDivision{static_cast<int32_t>(multiplier), pre_shift};
        }
    }
    return WordDivision{0, 0};
}

HighByteDivision FindHighByteDivision(int32_t origin, int32_t max_sample, int32_t shift, int32_t divisor) {
    constexpr int32_t kLargestByte = 255;
    constexpr int32_t kByteShift = 8;
    constexpr int32_t kProductShift = 16;
    constexpr int64_t kLargestMultiplier = 65535;
    if (max_sample > kLargestByte || shift < 0) {
        return HighByteDivision{0, 0, 0};
    }
    const auto value = [&](int64_t sample) { return DivideRounded((sample - origin) << shift, divisor); };
    const auto product = [](int64_t sample, int64_t addend, int64_t multiplier) {
        return (((sample << kByteShift) + addend) * multiplier) >> kProductShift;
    };
    // The multiplier sets the slope, within a rounding of the ideal one;
    // the addend then shifts where each quotient steps, and sample 0 fixes
    // the bias that every other sample must share.
    const int64_t ideal = (int64_t{1} << (kProductShift - kByteShift + shift)) / divisor;
    for (const int64_t multiplier : {ideal, ideal + 1, ideal - 1}) {
        if (multiplier <= 0 || multiplier > kLargestMultiplier) {
            continue;
        }
        for (int64_t addend = 0; addend <= kLargestByte; ++addend) {
            const int64_t bias = product(0, addend, multiplier) - value(0);
            bool exact = true;
            for (int64_t sample = 1; sample <= max_sample && exact; ++sample) {
                exact = product(sample, addend, multiplier) - bias == value(sample);
            }
            if (exact) {
                return HighByteDivision{static_cast<int32_t>(multiplier), static_cast<int32_t>(addend),
                                        static_cast<int32_t>(bias)};
            }
        }
    }
    return HighByteDivision{0, 0, 0};
}

}  // namespace medianfilter::host
