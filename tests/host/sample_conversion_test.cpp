#include "host/sample_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace medianfilter::host {
namespace {

struct Anchor {
    int32_t bit_depth;
    uint32_t luma_black, luma_white, chroma_low, chroma_zero, chroma_high;
};

void PrintTo(const Anchor& anchor, std::ostream* out) {
    *out << anchor.bit_depth << " bits";
}

class ScaleAnchors : public ::testing::TestWithParam<Anchor> {};

TEST_P(ScaleAnchors, VideoLevelsLandOnTheFilterScale) {
    const Anchor anchor = GetParam();
    const SampleConverter converter(anchor.bit_depth);
    EXPECT_EQ(converter.LumaToFilter(anchor.luma_black), 0);
    EXPECT_EQ(converter.LumaToFilter(anchor.luma_white), 4096);
    EXPECT_EQ(converter.ChromaToFilter(anchor.chroma_low), -2048);
    EXPECT_EQ(converter.ChromaToFilter(anchor.chroma_zero), 0);
    EXPECT_EQ(converter.ChromaToFilter(anchor.chroma_high), 2048);
    EXPECT_EQ(converter.LumaFromFilter(0), anchor.luma_black);
    EXPECT_EQ(converter.LumaFromFilter(4096), anchor.luma_white);
    EXPECT_EQ(converter.ChromaFromFilter(-2048), anchor.chroma_low);
    EXPECT_EQ(converter.ChromaFromFilter(0), anchor.chroma_zero);
    EXPECT_EQ(converter.ChromaFromFilter(2048), anchor.chroma_high);
}

INSTANTIATE_TEST_SUITE_P(EachDepth, ScaleAnchors,
                         ::testing::Values(Anchor{8, 16, 235, 16, 128, 240}, Anchor{10, 64, 940, 64, 512, 960},
                                           Anchor{16, 4096, 60160, 4096, 32768, 61440}),
                         [](const auto& info) { return std::to_string(info.param.bit_depth) + "bit"; });

// Up to 12 bits the filter's scale is the finer one, which the one-pass
// encodings rest on; from 14 bits on several samples share a filter value.
TEST(SampleConversion, EverySampleComesBackUpToTwelveBits) {
    for (const int32_t depth : {8, 9, 10, 12}) {
        const SampleConverter converter(depth);
        for (int32_t sample = 0; sample <= converter.max_sample(); ++sample) {
            const auto s = static_cast<uint32_t>(sample);
            ASSERT_EQ(converter.LumaFromFilter(converter.LumaToFilter(s)), s) << depth << " bits";
            ASSERT_EQ(converter.ChromaFromFilter(converter.ChromaToFilter(s)), s) << depth << " bits";
        }
        EXPECT_TRUE(converter.keeps_every_sample()) << depth << " bits";
    }
    for (const int32_t depth : {14, 16}) {
        EXPECT_FALSE(SampleConverter(depth).keeps_every_sample()) << depth << "-bit samples share filter values";
    }
}

TEST(SampleConversion, SixteenBitSamplesStayOrderedAndWithinAStepOfTheirFilterValue) {
    const SampleConverter converter(16);
    // One filter step of luma is 56064 / 4096 samples, so a round trip can move a sample by half of that.
    constexpr uint32_t kHalfLumaStep = 7;
    int16_t previous = converter.LumaToFilter(0);
    for (uint32_t sample = 0; sample <= 65535; ++sample) {
        const int16_t value = converter.LumaToFilter(sample);
        ASSERT_GE(value, previous);
        const uint32_t back = converter.LumaFromFilter(value);
        ASSERT_LE(back > sample ? back - sample : sample - back, kHalfLumaStep) << sample;
        previous = value;
    }
}

TEST(SampleConversion, ValuesBeyondTheSampleRangeAreClipped) {
    const SampleConverter eight(8);
    EXPECT_EQ(eight.LumaFromFilter(32767), 255u);  // the brightest comb of the judgement display
    EXPECT_EQ(eight.LumaFromFilter(-32768), 0u);
    EXPECT_EQ(eight.ChromaFromFilter(32767), 255u);
    const SampleConverter ten(10);
    EXPECT_EQ(ten.LumaFromFilter(32767), 1023u);
    // A 10-bit sample with stray high bits reads as the largest 10-bit sample.
    EXPECT_EQ(ten.LumaToFilter(0xFFFF), ten.LumaToFilter(1023));
}

TEST(SampleConversion, RoundingTakesHalvesAwayFromZero) {
    EXPECT_EQ(DivideRounded(5, 2), 3);
    EXPECT_EQ(DivideRounded(-5, 2), -3);
    EXPECT_EQ(DivideRounded(4, 3), 1);
    EXPECT_EQ(DivideRounded(-4, 3), -1);
    EXPECT_EQ(DivideRounded(0, 7), 0);
}


// The 16-bit-lane form of the decoding division, written out as the
// rounding multiply computes it.
int16_t WordValue(const SampleDecoding& decoding, int32_t sample) {
    const int32_t offset = sample - decoding.origin;
    const int64_t magnitude = ((int64_t{offset < 0 ? -offset : offset} << decoding.word.pre_shift) *
                                   decoding.word.multiplier +
                               (int64_t{1} << 14)) >>
                              15;
    return static_cast<int16_t>(offset < 0 ? -magnitude : magnitude);
}

// The high-byte form of the decoding division, written out in 16-bit
// words as the unsigned high multiply computes it: the word with the
// addend must not carry out of 16 bits, and the value is the product less
// the bias, modulo 2^16.
int16_t HighByteValue(const HighByteDivision& division, int32_t sample) {
    constexpr uint32_t kWordMax = 0xFFFF;
    const uint32_t word = (static_cast<uint32_t>(sample) << 8) + static_cast<uint32_t>(division.addend);
    EXPECT_LE(word, kWordMax) << "sample " << sample << " carries out of its word";
    EXPECT_LE(static_cast<uint32_t>(division.multiplier), kWordMax);
    const uint32_t product = (word * static_cast<uint32_t>(division.multiplier)) >> 16;
    return static_cast<int16_t>(static_cast<uint16_t>(product - static_cast<uint32_t>(division.bias)));
}

// The corrected form of the decoding division, written out in 16-bit words
// as the lanes compute it: the lifted sample must not carry out of its word;
// the remainder wraps, and only its sign is read; the step is one of 0 and
// -1, taken below the origin.
int16_t CorrectedValue(const SampleDecoding& decoding, int32_t sample) {
    constexpr uint32_t kWordMax = 0xFFFF;
    const CorrectedDivision& form = decoding.corrected;
    const uint32_t lifted = (static_cast<uint32_t>(sample) << form.pre_shift) + static_cast<uint32_t>(form.addend);
    EXPECT_LE(lifted, kWordMax) << "sample " << sample << " carries out of its word";
    const uint32_t high = (lifted * static_cast<uint32_t>(form.multiplier)) >> 16;
    EXPECT_TRUE(form.below_origin_step == 0 || form.below_origin_step == -1);
    const uint32_t step = sample < decoding.origin ? static_cast<uint32_t>(form.below_origin_step) : 0U;
    const auto remainder = static_cast<int16_t>(static_cast<uint16_t>(
        (static_cast<uint32_t>(sample) << decoding.shift) + static_cast<uint32_t>(form.offset) + step -
        high * static_cast<uint32_t>(decoding.divisor)));
    return static_cast<int16_t>(static_cast<uint16_t>(high - static_cast<uint32_t>(form.bias) -
                                                      (remainder < 0 ? 1U : 0U)));
}

// Both vector forms of the decoding division against the table, for every
// sample the depth has, as luma and as chroma, wherever the form was found.
// At 8 bits, the common depth, luma and chroma must both have each form;
// from some depth on neither may: the offsets from the origin no longer fit
// 16-bit lanes at 16 bits, and samples above 8 bits do not fit the high byte.
TEST(SampleConversion, EachLaneDivisionGivesEverySampleItsTableValue) {
    struct LaneDivision {
        const char* form;
        bool (*found)(const SampleDecoding&);
        int16_t (*value)(const SampleDecoding&, int32_t sample);
        int32_t first_depth_without;
    };
    const LaneDivision forms[] = {
        {"16-bit lanes", [](const SampleDecoding& d) { return d.word.multiplier != 0; }, WordValue, 16},
        {"high byte", [](const SampleDecoding& d) { return d.high_byte.multiplier != 0; },
         [](const SampleDecoding& d, int32_t sample) { return HighByteValue(d.high_byte, sample); }, 9},
        {"corrected", [](const SampleDecoding& d) { return d.corrected.multiplier != 0; }, CorrectedValue, 17},
    };
    for (const LaneDivision& form : forms) {
        for (const int32_t depth : {8, 9, 10, 12, 14, 16}) {
            const SampleConverter converter(depth);
            int32_t with_form = 0;
            for (const SampleDecoding& decoding : {converter.luma_decoding(), converter.chroma_decoding()}) {
                if (!form.found(decoding)) {
                    continue;
                }
                ++with_form;
                for (int32_t sample = 0; sample <= converter.max_sample(); ++sample) {
                    ASSERT_EQ(form.value(decoding, sample), decoding.table[sample])
                        << form.form << ", " << depth << " bits, origin " << decoding.origin << ", sample "
                        << sample;
                }
            }
            if (depth == 8) {
                EXPECT_EQ(with_form, 2) << form.form << ": 8-bit luma and chroma have it";
            }
            if (depth >= form.first_depth_without) {
                EXPECT_EQ(with_form, 0) << form.form << ", " << depth << " bits";
            }
        }
    }
}

// Luma beyond eight bits, which no single 16-bit multiply divides, has the
// corrected division at every depth, and so has chroma; only at 16 bits
// does chroma's rounding meet exact halves below neutral (the sample 7
// below it lies half a step from both neighbouring values, and rounds away
// from zero), which the step below the origin takes in.
TEST(SampleConversion, EveryDepthBeyondEightBitsHasTheCorrectedDivision) {
    for (const int32_t depth : {9, 10, 12, 14, 16}) {
        const SampleConverter converter(depth);
        EXPECT_EQ(converter.luma_decoding().word.multiplier, 0) << depth << " bits";
        EXPECT_NE(converter.luma_decoding().corrected.multiplier, 0) << depth << " bits";
        EXPECT_EQ(converter.luma_decoding().corrected.below_origin_step, 0) << depth << " bits";
        EXPECT_NE(converter.chroma_decoding().corrected.multiplier, 0) << depth << " bits";
        EXPECT_EQ(converter.chroma_decoding().corrected.below_origin_step, depth == 16 ? -1 : 0) << depth << " bits";
    }
}

// The corrected search on divisions of its own: what it finds is exact for
// every sample, halves below the origin taken away from zero included; it
// finds nothing where the slope needs a multiplier beyond a word (and the
// values do not fit one), where samples do not fit a word, nor where the
// divisor leaves the remainder no room in a signed word.
TEST(SampleConversion, TheCorrectedSearchFindsOnlyExactForms) {
    struct Division {
        int32_t origin, max_sample, shift, divisor;
        bool exists;
    };
    for (const Division& d : {Division{64, 1023, 10, 219, true}, Division{0, 65535, 0, 3, true},
                              Division{100, 4095, 5, 1000, true}, Division{0, 255, 0, 1, true},
                              Division{1, 255, 0, 2, true}, Division{32768, 65535, 3, 112, true},
                              Division{200, 255, 0, 4, true}, Division{0, 255, 14, 1, false},
                              Division{0, 65536, 0, 1, false}, Division{0, 1023, 0, 20000, false}}) {
        SampleDecoding decoding{};
        decoding.origin = d.origin;
        decoding.shift = d.shift;
        decoding.divisor = d.divisor;
        decoding.corrected = FindCorrectedDivision(d.origin, d.max_sample, d.shift, d.divisor);
        ASSERT_EQ(decoding.corrected.multiplier != 0, d.exists) << "origin " << d.origin << ", divisor " << d.divisor;
        for (int32_t sample = 0; sample <= d.max_sample && d.exists; ++sample) {
            ASSERT_EQ(CorrectedValue(decoding, sample),
                      DivideRounded(int64_t{sample - d.origin} << d.shift, d.divisor))
                << "origin " << d.origin << ", divisor " << d.divisor << ", sample " << sample;
        }
    }
}

// The search on divisions of its own: what it finds is exact for every
// sample, and it finds nothing where samples do not fit a byte (even for
// the division by one), where no multiplier fits a word (a slope of over
// 65535/256) or where no addend gives every sample its quotient (luma on a
// scale four times finer than the filter's).
TEST(SampleConversion, TheHighByteSearchFindsOnlyExactForms) {
    struct Division {
        int32_t origin, max_sample, shift, divisor;
        bool exists;
    };
    for (const Division& d : {Division{16, 255, 12, 219, true}, Division{128, 255, 11, 112, true},
                              Division{0, 255, 12, 255, true}, Division{16, 255, 4, 3, true},
                              Division{0, 255, 0, 1, true}, Division{0, 1023, 0, 1, false},
                              Division{0, 255, 12, 3, false}, Division{16, 255, 14, 219, false}}) {
        const HighByteDivision found = FindHighByteDivision(d.origin, d.max_sample, d.shift, d.divisor);
        ASSERT_EQ(found.multiplier != 0, d.exists) << "origin " << d.origin << ", divisor " << d.divisor;
        for (int32_t sample = 0; sample <= d.max_sample && d.exists; ++sample) {
            ASSERT_EQ(HighByteValue(found, sample), DivideRounded(int64_t{sample - d.origin} << d.shift, d.divisor))
                << "origin " << d.origin << ", divisor " << d.divisor << ", sample " << sample;
        }
    }
}

// The check that lets vector encodings multiply signed words, rounding
// halves up: 8-bit luma may, as its negative halves all lie below black;
// 8-bit chroma may not (-2240 lies 122.5 below neutral, which the plain
// rounding takes to 123), nor may luma moved up to mid-grey (-2048 lies
// 109.5 below it), nor a span whose multiplier does not fit a word, nor
// samples that a 16-bit lane would wrap, even with no rounding at all.
struct SignedWordsCase {
    const char* what;
    SampleScale scale;
    int32_t filter_extent;
    bool serves;
};

void PrintTo(const SignedWordsCase& c, std::ostream* out) {
    *out << c.what;
}

class SignedWordEncoding : public ::testing::TestWithParam<SignedWordsCase> {};

TEST_P(SignedWordEncoding, IsTakenOnlyWhereEveryValueGivesThePlainSample) {
    const SignedWordsCase c = GetParam();
    EXPECT_EQ(SignedWordEncodingServes(c.scale, c.filter_extent), c.serves);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, SignedWordEncoding,
    ::testing::Values(SignedWordsCase{"Luma8", SampleConverter(8).luma_scale(), kFilterLumaWhite, true},
                      SignedWordsCase{"Chroma8", SampleConverter(8).chroma_scale(), kFilterChromaExtent, false},
                      SignedWordsCase{"Luma8FromMidGrey", SampleScale{128, 219, 255}, kFilterLumaWhite, false},
                      SignedWordsCase{"Luma16", SampleConverter(16).luma_scale(), kFilterLumaWhite, false},
                      SignedWordsCase{"OriginBeyondAWord", SampleScale{40000, 0, 65535}, kFilterLumaWhite, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SampleConversion, ScalesCarryWhetherSignedWordsServeThem) {
    const SampleConverter eight(8);
    EXPECT_TRUE(eight.luma_scale().signed_word_encoding);
    EXPECT_FALSE(eight.chroma_scale().signed_word_encoding);
    EXPECT_FALSE(SampleConverter(16).luma_scale().signed_word_encoding);
}

}  // namespace
}  // namespace medianfilter::host
