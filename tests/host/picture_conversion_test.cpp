#include "host/picture_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "host/y4m_header.h"
#include "tests/host/clip_builders.h"
#include "tests/host/reference_conversion.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host {
namespace {

using testing::TestClip;

// What an encoding needs besides the samples and the result. The converter has to be built for the
// bit depth of this same format.
struct Decoded {
    VideoFormat format;
    SampleConverter converter;
    std::vector<Pixel> image;
};

// Takes the format from the clip's own header line, so the header parser is part of what is
// exercised. Only frame 0 is decoded, so the clip must already hold one.
Decoded Decode(const TestClip& clip) {
    const VideoFormat format = ParseY4mHeader(clip.header_line()).format;
    Decoded decoded{format, SampleConverter(format.bit_depth), {}};
    DecodePicture(format, decoded.converter, clip.frame(0), decoded.image);
    return decoded;
}

// Pixels lie row after row with no padding. The cast comes first so that the product is computed
// in std::size_t.
std::size_t At(const TestClip& clip, int x, int y) {
    return static_cast<std::size_t>(y) * clip.width() + x;
}

// A 5x3 picture in 4:2:0 has 3x2 chroma samples, the sizes being rounded up, so the last column
// and the last row of chroma cover fewer than four pixels.
TEST(PictureConversion, ChromaIsReplicatedOverThePixelsItCovers) {
    TestClip clip(5, 3, testing::Format420());
    clip.AddFrame();
    clip.SetChroma(0, 1, 2, 1, 240);  // covers only pixel (4, 2): the frame ends there
    clip.SetChroma(0, 2, 0, 0, 16);   // covers (0..1, 0..1)
    const Decoded decoded = Decode(clip);
    // Neutral chroma is 128 in 8 bits, and the 112 steps up to 240 span 0 to 2048 in filter
    // values; 16 lies as far below and gives -2048.
    EXPECT_EQ(decoded.image[At(clip, 4, 2)].cb, 2048);
    // Pixel 3 belongs to chroma column 3 / 2 = 1, so the sample set in column 2 must not reach it.
    EXPECT_EQ(decoded.image[At(clip, 3, 2)].cb, 0);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        EXPECT_EQ(decoded.image[At(clip, x, y)].cr, -2048);
    }
    EXPECT_EQ(decoded.image[At(clip, 2, 0)].cr, 0);
}

TEST(PictureConversion, AChangedChromaSampleTakesTheRoundedAverageOfItsPixels) {
    TestClip clip(4, 4, testing::Format420());
    clip.AddFrame();
    const Decoded decoded = Decode(clip);
    std::vector<Pixel> result = decoded.image;
    // Three covered pixels keep 0, one goes to 1000: the average is 250.
    result[At(clip, 1, 1)].cb = 1000;
    std::vector<uint8_t> output;
    EncodePicture(decoded.format, decoded.converter, clip.frame(0), decoded.image.data(), result.data(), output);
    TestClip written = clip;
    written.SetFrameSamples(0, output);
    EXPECT_EQ(written.Chroma(0, 1, 0, 0), decoded.converter.ChromaFromFilter(250));
    // The next Cb sample, the Cr sample at the same place and the luma of the changed pixel must
    // all stay: a change counts only for its own component and its own chroma block.
    EXPECT_EQ(written.Chroma(0, 1, 1, 0), 128u);
    EXPECT_EQ(written.Chroma(0, 2, 0, 0), 128u);
    EXPECT_EQ(written.Luma(0, 1, 1), 16u);
}

// The format picked by index has to be a 16-bit one, as the sample values below are on that scale.
TEST(PictureConversion, UnchangedSamplesAreCopiedEvenWhereTheScaleWouldMoveThem) {
    // 16-bit samples share filter values, so only copying keeps them exact.
    TestClip clip = testing::SmoothClip(testing::AcceptedFormats()[9], 6, 4, 1, 1);
    // From black at 4096 to white at 60160 there are 56064 steps for 4096 filter values, about
    // 13.7 samples each. 12345 decodes to about 603, which would scale back to roughly 12350, so a
    // sample that was converted rather than copied shows.
    clip.SetLuma(0, 2, 2, 12345);
    const Decoded decoded = Decode(clip);
    std::vector<Pixel> result = decoded.image;
    result[At(clip, 3, 1)].y = 4096;  // one pixel made white
    std::vector<uint8_t> output;
    EncodePicture(decoded.format, decoded.converter, clip.frame(0), decoded.image.data(), result.data(), output);
    TestClip expected = clip;
    // Filter white, 4096, is 235 * 256 = 60160 in 16 bits. All other bytes of the frame, chroma
    // included, are expected unchanged.
    expected.SetLuma(0, 3, 1, 60160);
    EXPECT_TRUE(output == expected.frame(0));
}

TEST(PictureConversion, RefusesSamplesThatAreNotOneFrame) {
    TestClip clip(4, 4, testing::Format420());
    clip.AddFrame();
    Decoded decoded = Decode(clip);
    // One byte short is enough: the size has to match exactly, or the decoder would read past the
    // end of the samples.
    std::vector<uint8_t> short_frame(clip.frame(0).begin(), clip.frame(0).end() - 1);
    EXPECT_THROW(DecodePicture(decoded.format, decoded.converter, short_frame, decoded.image), std::invalid_argument);
}

TEST(PictureConversion, GreyGetsNeutralColourAndOnlyItsLumaPlaneBack) {
    const testing::ClipFormat mono = {"mono", 8, 0, 0, testing::ClipPlanes::kGrey};
    TestClip clip = testing::SmoothClip(mono, 5, 3, 1, 2);
    const Decoded decoded = Decode(clip);
    for (const Pixel& pixel : decoded.image) {
        EXPECT_EQ(pixel.cb, 0);
        EXPECT_EQ(pixel.cr, 0);
    }
    std::vector<Pixel> result = decoded.image;
    result[At(clip, 2, 1)].y = 0;
    result[At(clip, 3, 1)].cb = 500;  // a colour the filter made up has nowhere to go
    std::vector<uint8_t> output;
    EncodePicture(decoded.format, decoded.converter, clip.frame(0), decoded.image.data(), result.data(), output);
    TestClip expected = clip;
    // Filter value 0 is black, 16 in 8 bits. The comparison below covers the length as well, so
    // chroma bytes added after the luma plane would fail it.
    expected.SetLuma(0, 2, 1, 16);
    EXPECT_TRUE(output == expected.frame(0));
}

TEST(PictureConversion, TheAlphaPlanePassesThroughAPixelThatChanged) {
    const testing::ClipFormat alpha = {"444alpha", 8, 0, 0, testing::ClipPlanes::kYuvAlpha};
    TestClip clip = testing::SmoothClip(alpha, 4, 4, 1, 9);
    clip.SetAlpha(0, 1, 2, 77);
    const Decoded decoded = Decode(clip);
    std::vector<Pixel> result = decoded.image;
    // All three components go to an end of their range: white luma gives 235, Cb 240 and Cr 16. In
    // 4:4:4 the chroma samples belong to this pixel alone, so no average blurs them.
    result[At(clip, 1, 2)] = Pixel{4096, 2048, -2048};
    std::vector<uint8_t> output;
    EncodePicture(decoded.format, decoded.converter, clip.frame(0), decoded.image.data(), result.data(), output);
    TestClip written = clip;
    written.SetFrameSamples(0, output);
    EXPECT_EQ(written.Luma(0, 1, 2), 235u);
    EXPECT_EQ(written.Chroma(0, 1, 1, 2), 240u);
    EXPECT_EQ(written.Chroma(0, 2, 1, 2), 16u);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // A Pixel has no alpha, so these values can only come from the source samples, also at
            // (1, 2), where everything else was replaced.
            EXPECT_EQ(written.Alpha(0, x, y), clip.Alpha(0, x, y)) << x << "," << y;
        }
    }
}

// Which layouts decode in one pass: at AVX2 every layout with chroma, by
// kernels whose decodings divide in 16-bit lanes (8-bit samples by the
// high-byte or the word division, two-byte samples by the corrected one
// where they have no word division); not grey, and nothing below AVX2.
// The conversion tests below hold each to the reference.
TEST(PictureConversion, OnePassDecodingIsTakenWhereItsDivisionsHold) {
    const std::set<std::string> one_pass_at_avx2 = {
        "420jpeg", "420paldv", "420mpeg2", "420",    "422",    "411",    "444",    "444alpha", "420p9",
        "422p9",   "444p9",    "420p10",   "422p10", "444p10", "420p12", "422p12", "444p12",   "420p14",
        "422p14",  "444p14",   "420p16",   "422p16", "444p16"};
    for (const CpuLevel level : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
        for (const testing::ClipFormat& clip_format : testing::AcceptedFormats()) {
            const VideoFormat format = ParseY4mHeader(TestClip(4, 4, clip_format).header_line()).format;
            const SampleConverter converter(format.bit_depth, level);
            if (converter.rows().level != level) {
                GTEST_SKIP() << "this processor lacks " << CpuLevelName(level);
            }
            const bool expected = level == CpuLevel::kAvx2 && one_pass_at_avx2.count(clip_format.colourspace) == 1;
            const PixelRowKernels::DecodeRow chosen = OnePassRowDecoding(format, converter);
            ASSERT_EQ(chosen != nullptr, expected) << "C" << clip_format.colourspace << " at " << CpuLevelName(level);
            if (expected) {
                EXPECT_EQ(chosen, converter.rows().decode_row[BytesPerSample(format) - 1][format.chroma_shift_x]);
            }
        }
    }
}

// The layouts whose samples the AVX2 level encodes in one pass: every one
// with chroma where every sample comes back from its filter value.
bool EncodesInOnePassAtAvx2(const VideoFormat& format) {
    constexpr int kDeepestKept = 12;
    return HasChroma(format) && format.bit_depth <= kDeepestKept;
}

// The one-pass encoding is told apart from the two steps by a decoded
// picture that claims nothing changed while the result did: the two steps
// then keep every input sample, the one pass encodes every sample from the
// result, as the two steps would with the true decoded picture.
TEST(PictureConversion, TheOnePassEncodingIsChosenExactlyWhereItServes) {
    for (const CpuLevel level : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
        for (const testing::ClipFormat& clip_format : testing::AcceptedFormats()) {
            const TestClip clip = testing::SmoothClip(clip_format, 37, 6, 1, 4);
            const VideoFormat format = ParseY4mHeader(clip.header_line()).format;
            const SampleConverter converter(format.bit_depth, level);
            if (converter.rows().level != level) {
                continue;  // this processor lacks the level
            }
            std::vector<Pixel> image;
            DecodePicture(format, converter, clip.frame(0), image);
            std::vector<Pixel> result = image;
            for (std::size_t at = 0; at < result.size(); at += 5) {
                result[at] = Pixel{static_cast<int16_t>(4096 - result[at].y), 1500, -1500};
            }
            std::vector<uint8_t> output;
            EncodePicture(format, converter, clip.frame(0), result.data(), result.data(), output);
            const std::string where = std::string("C") + clip_format.colourspace + ", " + CpuLevelName(level);
            if (level == CpuLevel::kAvx2 && EncodesInOnePassAtAvx2(format)) {
                std::vector<uint8_t> expected;
                testing::ReferenceEncodePicture(format, converter, clip.frame(0), image.data(), result.data(),
                                                expected);
                EXPECT_TRUE(output == expected) << "one pass expected, " << where;
                EXPECT_FALSE(output == clip.frame(0)) << "one pass expected, " << where;
            } else {
                EXPECT_TRUE(output == clip.frame(0)) << "two steps expected, " << where;
            }
        }
    }
}

// The row-by-row conversion against the sample-by-sample one it replaced,
// at every level of row kernels, on random samples (with stray high bits in
// two-byte containers) and a result where random pixels changed, some
// beyond the sample range: densely, so that every block of pixels holds
// changes, and sparsely, so that most blocks and rows are passed over.
struct ReferenceCase {
    testing::ClipFormat format;
    CpuLevel level;
    // Tried one after another within a single test, which keeps the number of tests down; the
    // failure messages therefore name the width.
    std::vector<int> widths;
    int height;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) {
    *out << "C" << c.format.colourspace << " " << CpuLevelName(c.level) << " height " << c.height;
}

constexpr CpuLevel kLevels[] = {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2};

// Every width from 1 to 40 leaves each tail that a block of eight or
// sixteen pixels (or of eight chroma samples over sixteen pixels) can leave.
std::vector<int> EveryTailWidth() {
    std::vector<int> widths;
    for (int width = 1; width <= 40; ++width) {
        widths.push_back(width);
    }
    return widths;
}

std::vector<ReferenceCase> ReferenceCases() {
    std::vector<ReferenceCase> cases;
    for (const CpuLevel level : kLevels) {
        for (const testing::ClipFormat& format : testing::AcceptedFormats()) {
            // Odd heights leave a chroma row over one pixel row only.
            cases.push_back({format, level, {1, 35, 36}, 17});
            // With an even height every chroma row of a 4:2:0 picture covers two pixel rows, the
            // counterpart of the case above.
            cases.push_back({format, level, {36}, 18});
            // The smallest picture: any chroma sample covers just one pixel, and no block of a
            // vector kernel is ever filled.
            cases.push_back({format, level, {1}, 1});
            cases.push_back({format, level, EveryTailWidth(), 5});
        }
    }
    return cases;
}

// The high bits of two-byte containers: stray bits anywhere, as random
// bytes give them; none, as real video has them and where the one-pass
// encodings serve; and none but in a few samples, so that chroma rows that
// hold strays and rows that do not meet in one frame.
enum class HighBits { kAny, kNone, kFewStray };

constexpr int kStrayEvery = 61;

std::vector<uint8_t> RandomSamples(std::size_t size, uint32_t seed, int bit_depth, HighBits high_bits) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::vector<uint8_t> samples(size);
    for (uint8_t& sample : samples) {
        sample = static_cast<uint8_t>(any_byte(random));
    }
    if (bit_depth <= 8 || high_bits == HighBits::kAny) {
        return samples;
    }
    const uint32_t max_sample = (1U << bit_depth) - 1;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        uint32_t sample = samples[at] | (uint32_t{samples[at + 1]} << 8);
        const bool stray = high_bits == HighBits::kFewStray && at / 2 % kStrayEvery == 0;
        sample = stray ? (sample | (max_sample + 1)) : (sample & max_sample);
        samples[at] = static_cast<uint8_t>(sample);
        samples[at + 1] = static_cast<uint8_t>(sample >> 8);
    }
    return samples;
}

std::vector<HighBits> HighBitsOf(const testing::ClipFormat& format) {
    if (format.bit_depth <= 8) {
        return {HighBits::kAny};
    }
    return {HighBits::kAny, HighBits::kNone, HighBits::kFewStray};
}

// The image is taken by value, so the caller keeps the decoded one as the baseline for encoding.
// It must not be empty, since the first pixel is accessed unconditionally.
std::vector<Pixel> RandomlyChanged(std::vector<Pixel> image, uint32_t seed, int percent_changed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> any_value(-32768, 32767);
    // One luma that surely lands on another sample: from the dark half to white, or from the light half to black.
    image[0].y = static_cast<int16_t>(image[0].y > 2048 ? 0 : 4096);
    for (Pixel& pixel : image) {
        for (int16_t Pixel::*component : {&Pixel::y, &Pixel::cb, &Pixel::cr}) {
            if (percent(random) < percent_changed) {
                // Half of the new values are divided by 8 and fall in -4096 to 4095, near the
                // range of real pictures; the rest may be any 16-bit value, which makes the
                // encoder clip.
                pixel.*component = static_cast<int16_t>(percent(random) < 50 ? any_value(random) / 8 : any_value(random));
            }
        }
    }
    return image;
}

// A filter working band by band decodes each band's rows on their own and
// encodes each band into an output that held another frame, the band's
// input samples copied there first: rows of 2 and 4 (the frame's last band
// shorter), against the whole picture's decoding and encoding.
void ExpectBandsMatchTheWhole(const VideoFormat& format, const SampleConverter& converter,
                              const std::vector<uint8_t>& samples, const std::vector<Pixel>& image,
                              const std::vector<Pixel>& result, const std::vector<uint8_t>& expected_output,
                              const std::string& where) {
    const auto width = static_cast<std::size_t>(format.width);
    for (const int band_rows : {2, 4}) {
        std::vector<uint8_t> output(samples.size(), 0xEE);
        for (int first = 0; first < format.height; first += band_rows) {
            const RowSpan rows{first, std::min(format.height, first + band_rows)};
            const std::size_t at = static_cast<std::size_t>(first) * width;
            const std::size_t count = static_cast<std::size_t>(rows.end - rows.begin) * width;
            std::vector<Pixel> band(count + 1, Pixel{-1, -1, -1});
            DecodeRowsInto(format, converter, samples, rows, band.data());
            ASSERT_TRUE(band.back() == (Pixel{-1, -1, -1})) << "band decoding ran past its rows, " << where;
            band.pop_back();
            ASSERT_TRUE(std::equal(band.begin(), band.end(), image.begin() + at))
                << "band decoding at row " << first << ", " << where;
            CopyRowSamples(format, rows, samples, output);
            EncodeRowsInPlace(format, converter, rows, image.data() + at, result.data() + at, output);
        }
        ASSERT_TRUE(output == expected_output) << "band encoding in bands of " << band_rows << ", " << where;
    }
}

class AgainstTheReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(AgainstTheReference, DecodeAndEncodeMatchBitForBit) {
    const ReferenceCase c = GetParam();
    for (const int width : c.widths) {
        const TestClip clip(width, c.height, c.format);
        const VideoFormat format = ParseY4mHeader(clip.header_line()).format;
        const SampleConverter converter(format.bit_depth, c.level);
        if (converter.rows().level != c.level) {
            GTEST_SKIP() << "this processor lacks " << CpuLevelName(c.level);
        }
        for (const HighBits high_bits : HighBitsOf(c.format)) {
            for (const int percent_changed : {15, 1}) {
                for (uint32_t seed = 1; seed <= 3; ++seed) {
                    const std::string where = "width " + std::to_string(width) + ", " +
                                              std::to_string(percent_changed) + "% changed, seed " +
                                              std::to_string(seed) + ", high bits " +
                                              std::to_string(static_cast<int>(high_bits));
                    const std::vector<uint8_t> samples =
                        RandomSamples(clip.frame_bytes(), seed, c.format.bit_depth, high_bits);
                    std::vector<Pixel> expected_image, image;
                    testing::ReferenceDecodePicture(format, converter, samples, expected_image);
                    // The decoding that also fills a worker's frame buffer, row by row.
                    std::vector<Pixel> copy(expected_image.size() + 1, Pixel{-1, -1, -1});
                    DecodePicture(format, converter, samples, image, copy.data());
                    ASSERT_TRUE(image == expected_image) << "decoding, " << where;
                    ASSERT_TRUE(copy.back() == (Pixel{-1, -1, -1})) << "the copy ran past the picture, " << where;
                    copy.pop_back();
                    ASSERT_TRUE(copy == expected_image) << "the copy, " << where;
                    const std::vector<Pixel> result = RandomlyChanged(image, seed, percent_changed);
                    std::vector<uint8_t> expected_output;
                    testing::ReferenceEncodePicture(format, converter, samples, image.data(), result.data(),
                                                    expected_output);
                    // What a worker's buffer holds from its frame before, a
                    // little longer: every byte must be written again.
                    std::vector<uint8_t> output(samples.size() + 7, 0xEE);
                    EncodePicture(format, converter, samples, image.data(), result.data(), output);
                    ASSERT_TRUE(output == expected_output) << "encoding, " << where;
                    ASSERT_FALSE(output == samples) << "the changes reached no sample, " << where;
                    ExpectBandsMatchTheWhole(format, converter, samples, image, result, expected_output, where);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFormatAndLevel, AgainstTheReference, ::testing::ValuesIn(ReferenceCases()),
                         [](const auto& info) {
                             const ReferenceCase& c = info.param;
                             // A short list is named by its last width, so {1, 35, 36} and {36}
                             // both read "36"; the heights 17 and 18 keep the test names unique.
                             const std::string widths = c.widths.size() > 3 ? "every_tail" : std::to_string(c.widths.back());
                             return std::string("C") + c.format.colourspace + "_" + CpuLevelName(c.level) + "_" +
                                    widths + "_h" + std::to_string(c.height);
                         });

}  // namespace
}  // namespace medianfilter::host
