#pragma once

// Filter values to samples in 16-bit lanes for the AVX2 one-pass encodings;
// for files compiled for AVX2 only.
#include <immintrin.h>

#include <cstdint>

#include "host/sample_scales.h"

namespace medianfilter::host::x86 {

inline constexpr int32_t kLumaWhiteShift = 12;
inline constexpr int32_t kChromaExtentShift = 11;
inline constexpr int32_t kProductShift = 15;  // of the rounding multiply
static_assert(1 << kLumaWhiteShift == kFilterLumaWhite && 1 << kChromaExtentShift == kFilterChromaExtent,
              "the filter's extents are powers of two");

// The multiplier of WordSamples for a scale: the span over the extent, a
// power of two, is span * 2^(15 - extent_shift) / 2^15.
constexpr int32_t WordMultiplier(const SampleScale& scale, int32_t extent_shift) {
    return scale.span << (kProductShift - extent_shift);
}

// Whether WordSamples serves a scale: its multiplier fits a word, and so
// does the largest product with the origin added. One-byte samples have
// spans below 2^8 (a multiplier of at most span * 16) and always fit;
// two-byte samples fit up to 12 bits, as far as every sample comes back
// from its filter value, and the encodings go the plain way beyond.
constexpr bool WordSamplesServe(const SampleScale& scale, int32_t extent_shift) {
    constexpr int32_t kWordMax = 32767;
    const int32_t multiplier = WordMultiplier(scale, extent_shift);
    return multiplier > 0 && multiplier + scale.origin <= kWordMax && scale.origin >= 0 && scale.max_sample <= kWordMax;
}

// Filter values in words to samples in words, SampleFromFilter without the
// clipping, which Clipped (or a pack to bytes) does: the rounding multiply
// takes the product to nearest, halves up, so it works on magnitudes. The
// one magnitude that does not fit, 32768, is taken as 32767: both go beyond
// the range and are clipped alike. For scales that WordSamplesServe.
class WordSamples {
public:
    WordSamples(const SampleScale& scale, int32_t extent_shift)
        : multiplier_(_mm256_set1_epi16(static_cast<int16_t>(WordMultiplier(scale, extent_shift)))),
          origin_(_mm256_set1_epi16(static_cast<int16_t>(scale.origin))),
          max_sample_(_mm256_set1_epi16(static_cast<int16_t>(scale.max_sample))) {}

    [[gnu::always_inline]] __m256i Words(__m256i values) const {
        return FromMagnitudes(_mm256_min_epu16(_mm256_abs_epi16(values), _mm256_set1_epi16(INT16_MAX)), values);
    }

    // Where the scale's signed_word_encoding says that halves taken up
    // give the same samples, the multiply goes on the values themselves.
    [[gnu::always_inline]] __m256i SignedWords(__m256i values) const {
        return _mm256_add_epi16(_mm256_mulhrs_epi16(values, multiplier_), origin_);
    }

    // Magnitudes up to 32767, each with the sign of its word in signs.
    [[gnu::always_inline]] __m256i FromMagnitudes(__m256i magnitudes, __m256i signs) const {
        return _mm256_add_epi16(_mm256_sign_epi16(_mm256_mulhrs_epi16(magnitudes, multiplier_), signs), origin_);
    }

    // Samples of the words above clipped to [0, max_sample], for two-byte
    // samples; the words are signed and max_sample stays below 2^15.
    [[gnu::always_inline]] __m256i Clipped(__m256i words) const {
        return _mm256_min_epi16(_mm256_max_epi16(words, _mm256_setzero_si256()), max_sample_);
    }

private:
    __m256i multiplier_;
    __m256i origin_;
    __m256i max_sample_;
};

}  // namespace medianfilter::host::x86
