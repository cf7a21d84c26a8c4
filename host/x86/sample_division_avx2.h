#pragma once

// The divisions of SampleDecoding on sixteen samples of one component held
// in 16-bit lanes, with the same constants in every lane; for files
// compiled for AVX2 only. Samples must be clipped to max_sample first.
#include <immintrin.h>

#include <cstdint>

#include "host/sample_scales.h"

namespace medianfilter::host::x86 {

// WordDivision: the magnitude's rounding multiply, its sign put back.
class WordDivisionLanes {
public:
    explicit WordDivisionLanes(const SampleDecoding& decoding)
        : origin_(_mm256_set1_epi16(static_cast<int16_t>(decoding.origin))),
          multiplier_(_mm256_set1_epi16(static_cast<int16_t>(decoding.word.multiplier))),
          pre_shift_(_mm_cvtsi32_si128(decoding.word.pre_shift)) {}

    static bool Serves(const SampleDecoding& decoding) { return decoding.word.multiplier != 0; }

    __m256i Values(__m256i samples) const {
        const __m256i offset = _mm256_sub_epi16(samples, origin_);
        const __m256i shifted = _mm256_sll_epi16(_mm256_abs_epi16(offset), pre_shift_);
        return _mm256_sign_epi16(_mm256_mulhrs_epi16(shifted, multiplier_), offset);
    }

private:
    __m256i origin_;
    __m256i multiplier_;
    __m128i pre_shift_;
};

// CorrectedDivision: the high multiply's estimate, lowered by one where the
// wrapped remainder is negative; with the step below the origin where
// kStepBelowOrigin says the decoding has one.
template <bool kStepBelowOrigin>
class CorrectedDivisionLanes {
public:
    explicit CorrectedDivisionLanes(const SampleDecoding& decoding)
        : addend_(_mm256_set1_epi16(static_cast<int16_t>(decoding.corrected.addend))),
          multiplier_(_mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(decoding.corrected.multiplier)))),
          bias_(_mm256_set1_epi16(static_cast<int16_t>(decoding.corrected.bias))),
          offset_(_mm256_set1_epi16(static_cast<int16_t>(decoding.corrected.offset))),
          divisor_(_mm256_set1_epi16(static_cast<int16_t>(decoding.divisor))),
          signed_origin_(_mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(decoding.origin) ^ kSignFlip))),
          pre_shift_(_mm_cvtsi32_si128(decoding.corrected.pre_shift)),
          shift_(_mm_cvtsi32_si128(decoding.shift)) {}

    static bool Serves(const SampleDecoding& decoding) {
        return decoding.corrected.multiplier != 0 && (decoding.corrected.below_origin_step != 0) == kStepBelowOrigin;
    }

    __m256i Values(__m256i samples) const {
        constexpr int kSignBit = 15;
        const __m256i high =
            _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_sll_epi16(samples, pre_shift_), addend_), multiplier_);
        __m256i line = _mm256_add_epi16(_mm256_sll_epi16(samples, shift_), offset_);
        if constexpr (kStepBelowOrigin) {
            // All ones, -1, below the origin: the samples are unsigned, the comparison signed.
            const __m256i signed_samples = _mm256_xor_si256(samples, _mm256_set1_epi16(static_cast<int16_t>(kSignFlip)));
            line = _mm256_add_epi16(line, _mm256_cmpgt_epi16(signed_origin_, signed_samples));
        }
        const __m256i remainder = _mm256_sub_epi16(line, _mm256_mullo_epi16(high, divisor_));
        return _mm256_add_epi16(_mm256_sub_epi16(high, bias_), _mm256_srai_epi16(remainder, kSignBit));
    }

private:
    static constexpr uint16_t kSignFlip = 0x8000;

    __m256i addend_;
    __m256i multiplier_;
    __m256i bias_;
    __m256i offset_;
    __m256i divisor_;
    __m256i signed_origin_;
    __m128i pre_shift_;
    __m128i shift_;
};

// Calls run with the lane divisions of luma and chroma, each the one-multiply
// word division where its decoding has it and the corrected one otherwise,
// and returns what run returns (the first pixel left to a plain loop); 0,
// the whole row, where a decoding has neither.
template <typename Run>
int32_t WithChromaDivision(const auto& luma_division, const SampleDecoding& chroma, Run run) {
    if (WordDivisionLanes::Serves(chroma)) {
        return run(luma_division, WordDivisionLanes(chroma));
    }
    if (CorrectedDivisionLanes<false>::Serves(chroma)) {
        return run(luma_division, CorrectedDivisionLanes<false>(chroma));
    }
    if (CorrectedDivisionLanes<true>::Serves(chroma)) {
        return run(luma_division, CorrectedDivisionLanes<true>(chroma));
    }
    return 0;
}

template <typename Run>
int32_t WithLaneDivisions(const SampleDecoding& luma, const SampleDecoding& chroma, Run run) {
    if (WordDivisionLanes::Serves(luma)) {
        return WithChromaDivision(WordDivisionLanes(luma), chroma, run);
    }
    if (CorrectedDivisionLanes<false>::Serves(luma)) {
        return WithChromaDivision(CorrectedDivisionLanes<false>(luma), chroma, run);
    }
    if (CorrectedDivisionLanes<true>::Serves(luma)) {
        return WithChromaDivision(CorrectedDivisionLanes<true>(luma), chroma, run);
    }
    return 0;
}

}  // namespace medianfilter::host::x86
