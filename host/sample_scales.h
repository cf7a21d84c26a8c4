#pragma once

#include <cstdint>

namespace medianfilter::host {

// numerator / denominator to nearest, halves away from zero; denominator > 0.
constexpr int64_t DivideRounded(int64_t numerator, int64_t denominator) {
    const int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

// The filter's scale: luma 0 is black and 4096 white, colour differences
// run from -2048 to 2048 around 0.
inline constexpr int32_t kFilterLumaWhite = 4096;
inline constexpr int32_t kFilterChromaExtent = 2048;

// The samples of one bit depth for one kind of component: the sample at the
// filter's 0 (luma black, neutral colour), the span of samples over the
// filter's white or colour extent, and the largest sample.
struct SampleScale {
    int32_t origin;
    int32_t span;
    int32_t max_sample;
    // SignedWordEncodingServes for this scale, found when it was set up;
    // vector encodings may then round signed words, which costs less.
    bool signed_word_encoding = false;
};

// The division of SampleDecoding in 16-bit lanes, as the rounding multiply
// of vector units computes it: with a = |sample - origin|, the value is
// ((a << pre_shift) * multiplier + 2^14) >> 15, its sign put back after.
// A multiplier of 0 where no 16-bit multiplier gives every sample's value,
// as for luma beyond eight bits and for anything at sixteen.
struct WordDivision {
    int32_t multiplier;
    int32_t pre_shift;
};

// The division of SampleDecoding for samples of one byte held in the high
// byte of a 16-bit lane, as a byte shuffle places them for free: the value
// is (((sample << 8) + addend) * multiplier >> 16) - bias, as the unsigned
// high multiply of vector units computes it. That is one multiply and two
// additions where WordDivision takes two multiplies and puts the sign back.
// The addend stays below 256, so that it never carries out of the word. A
// multiplier of 0 where no such form gives every sample's value, as above
// eight bits.
struct HighByteDivision {
    int32_t multiplier;
    int32_t addend;
    int32_t bias;
};

// The division of SampleDecoding in 16-bit lanes where no single multiply
// gives every sample's value, as for luma beyond eight bits: the unsigned
// high multiply of vector units makes an estimate
//   e = ((((sample << pre_shift) + addend) * multiplier) >> 16) - bias
// that is the value or one above it, and the remainder
//   r = (sample << shift) + offset [+ below_origin_step] - (e + bias) * divisor
// (with shift and divisor those of SampleDecoding; the step is added for
// samples below the origin only) says which: it lies in [-divisor,
// divisor), so its low 16 bits, which lanes compute with every product and
// shift wrapping, give its sign, and the value is e - 1 where r is
// negative. The value is then a floor of the sample's line on each side of
// the origin; the step, 0 or -1, is -1 where the rounding meets exact
// halves below the origin, which it takes away from zero, as for chroma at
// 16 bits. The addend stays below 2^pre_shift, so that it never carries out
// of the word. A multiplier of 0 where no such form gives every sample's
// value.
struct CorrectedDivision {
    int32_t multiplier;
    int32_t pre_shift;
    int32_t addend;
    int32_t bias;
    int32_t offset;  // modulo 2^16: the remainder needs only its low bits
    int32_t below_origin_step;
};

// Samples to filter values, as a table over every sample and as the
// division that made it: DivideRounded((sample - origin) << shift, divisor)
// for samples clipped to max_sample. The two agree for every sample, and so
// do word and high_byte where they have a multiplier.
struct SampleDecoding {
    const int16_t* table;
    int32_t origin;
    int32_t max_sample;
    int32_t shift;
    int32_t divisor;
    WordDivision word;
    HighByteDivision high_byte;
    CorrectedDivision corrected;
};

// The multiplier of WordDivision for a division, tried against every
// sample from 0 to max_sample; none where none serves them all.
WordDivision FindWordDivision(int32_t origin, int32_t max_sample, int32_t shift, int32_t divisor);

// The constants of HighByteDivision for a division, tried against every
// sample from 0 to max_sample; none where none serves them all.
HighByteDivision FindHighByteDivision(int32_t origin, int32_t max_sample, int32_t shift, int32_t divisor);

// The constants of CorrectedDivision for a division, tried against every
// sample from 0 to max_sample as 16-bit lanes compute it; none where none
// serves them all.
CorrectedDivision FindCorrectedDivision(int32_t origin, int32_t max_sample, int32_t shift, int32_t divisor);

// A filter value as a sample, rounded to nearest (halves away from zero);
// values beyond the sample range (the judgement display's bright combs) are
// clipped to it.
constexpr uint32_t SampleFromFilter(int32_t value, const SampleScale& scale, int32_t filter_extent) {
    const int64_t sample = DivideRounded(int64_t{value} * scale.span, filter_extent) + scale.origin;
    return static_cast<uint32_t>(sample < 0 ? 0 : (sample > scale.max_sample ? scale.max_sample : sample));
}

constexpr uint32_t LumaSampleFromFilter(int32_t value, const SampleScale& scale) {
    return SampleFromFilter(value, scale, kFilterLumaWhite);
}

constexpr uint32_t ChromaSampleFromFilter(int32_t value, const SampleScale& scale) {
    return SampleFromFilter(value, scale, kFilterChromaExtent);
}

// Whether the rounding multiply of vector units, taken on the signed filter
// value rather than on its magnitude, gives SampleFromFilter for every
// 16-bit value: with multiplier = span * 2^15 / filter_extent, the sample
// ((value * multiplier + 2^14) >> 15) + origin in 16-bit lanes, clipped to
// [0, max_sample]. That multiply takes halves up, not away from zero, which
// changes nothing only where every negative half lands below the clip, as
// at 8-bit luma; at 8-bit chroma it does not. Tried on every value, once,
// when a scale is set up.
bool SignedWordEncodingServes(const SampleScale& scale, int32_t filter_extent);

}  // namespace medianfilter::host
