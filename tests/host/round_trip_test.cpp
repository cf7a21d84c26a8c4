// Frames pass through the whole program; what the filter leaves alone must
// come back bit for bit.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

struct RoundTripCase {
    ClipFormat format;
    int width;
    int height;
};

std::string CaseName(const RoundTripCase& c);

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << CaseName(c);
}

std::string CaseName(const RoundTripCase& c) {
    return std::string("C") + c.format.colourspace + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
}

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    for (const ClipFormat& format : AcceptedFormats()) {
        cases.push_back({format, 34, 18});
        cases.push_back({format, 33, 17});  // partly covered chroma at the right and bottom
        cases.push_back({format, 9, 721});  // taller than 8-bit samples can ramp at one level per row
    }
    return cases;
}

class IdentityRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(IdentityRoundTrip, AClipWithNothingToChangeComesBackIdentical) {
    const RoundTripCase c = GetParam();
    TestClip clip = SmoothClip(c.format, c.width, c.height, 3, 7);
    clip.SetFrameHeader(1, "FRAME XFRAMETAG=kept");
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), dir.Path("out.y4m")});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(ReadFile(dir.Path("out.y4m")) == clip.Bytes()) << "output differs from input";
}

INSTANTIATE_TEST_SUITE_P(EachFormat, IdentityRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return CaseName(info.param); });

TEST(RoundTrip, StandardInputToStandardOutputIsIdenticalToo) {
    const TestClip clip = SmoothClip(AcceptedFormats()[6], 40, 20, 4, 11);  // 10-bit 4:2:0
    const ProgramRun run = RunMedianFilter({"-", "-"}, ProgramInput{clip.Bytes(), std::nullopt});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(run.standard_output == clip.Bytes());
}

TEST(RoundTrip, StrayHighBitsOfTenBitChromaPassUntouched) {
    TestClip clip = SmoothClip(AcceptedFormats()[7], 16, 12, 1, 3);  // 10-bit 4:4:4
    clip.SetChroma(0, 1, 2, 2, 0xFFFF);
    clip.SetChroma(0, 2, 5, 7, 0x8400);
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), dir.Path("out.y4m")});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(ReadFile(dir.Path("out.y4m")) == clip.Bytes());
}

// A single impulse on flat ground: its luma sample goes back to the ground
// level, the chroma samples covering it may change, and nothing else does.
// Where the filter's scale is coarser than the samples (above 12 bits), a
// filter value comes back within half a step of luma samples.
uint32_t LumaRoundTripTolerance(int bit_depth) {
    constexpr uint32_t kLumaSpan8 = 235 - 16;
    constexpr uint32_t kTwiceFilterWhite = 2 * 4096;
    const uint32_t span = kLumaSpan8 << (bit_depth - 8);
    return bit_depth > 12 ? (span + kTwiceFilterWhite - 1) / kTwiceFilterWhite : 0;
}

ClipFormat FormatTagged(const std::string& colourspace) {
    for (const ClipFormat& format : AcceptedFormats()) {
        if (colourspace == format.colourspace) {
            return format;
        }
    }
    throw std::invalid_argument("no format C" + colourspace);
}

TEST(RoundTrip, OnlyTheSamplesOfAReplacedPixelChange) {
    for (const char* tag : {"420jpeg", "422", "420p16", "411", "444alpha", "mono", "422p10", "420p12", "444p14",
                            "mono16"}) {
        const ClipFormat format = FormatTagged(tag);
        TestClip clip = SmoothClip(format, 24, 16, 1, 5);
        FillLuma(clip, 0, 100);
        constexpr int kX = 10, kY = 9;
        clip.SetLuma(0, kX, kY, Level(clip, 180));
        TempDir dir;
        WriteFile(dir.Path("in.y4m"), clip.Bytes());
        const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), dir.Path("out.y4m")});
        ASSERT_EQ(run.exit_code, 0) << run.standard_error;
        const ParsedStream out = ParseStream(ReadFile(dir.Path("out.y4m")), clip.frame_bytes());
        ASSERT_TRUE(out.ok);
        ASSERT_EQ(out.frames.size(), 1u);

        TestClip output = clip;
        output.SetFrameSamples(0, out.frames[0]);
        // A replaced pixel takes a neighbour's value, which above 12 bits
        // comes back from the filter's coarser scale within half a step.
        const uint32_t ground = Level(clip, 100);
        const uint32_t replaced = output.Luma(0, kX, kY);
        const uint32_t tolerance = LumaRoundTripTolerance(format.bit_depth);
        EXPECT_LE(replaced > ground ? replaced - ground : ground - replaced, tolerance) << "C" << format.colourspace;
        TestClip expected = clip;
        expected.SetLuma(0, kX, kY, replaced);
        const int cx = kX >> format.shift_x, cy = kY >> format.shift_y;
        for (int plane = 1; plane <= (clip.has_chroma() ? 2 : 0); ++plane) {
            // Any value is allowed at the chroma sample that covers the impulse.
            expected.SetChroma(0, plane, cx, cy, output.Chroma(0, plane, cx, cy));
        }
        EXPECT_TRUE(out.frames[0] == expected.frame(0)) << "C" << format.colourspace;
    }
}

}  // namespace
}  // namespace medianfilter::host::testing
