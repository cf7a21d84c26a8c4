// With --show-judgement the host tells the filter it is previewing, so the
// judgement display is what goes out; without it, the host is writing.
#include <gtest/gtest.h>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

// Frame 0 flat with an impulse (no comb at all), frame 1 combed in a block.
TestClip DisplayClip() {
    TestClip clip(48, 32, Format420());
    clip.AddFrame();
    FillLuma(clip, 0, 120);
    clip.SetLuma(0, 10, 10, 200);
    clip.AddFrame();
    FillLuma(clip, 1, 120);
    for (int y = 4; y < 28; ++y) {
        for (int x = 8; x < 40; ++x) {
            clip.SetLuma(1, x, y, y % 2 == 0 ? 60 : 160);
        }
    }
    return clip;
}

TestClip RunAndRead(const std::vector<std::string>& options) {
    TestClip clip = DisplayClip();
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-", "-"});
    const ProgramRun run = RunMedianFilter(arguments, ProgramInput{clip.Bytes(), std::nullopt});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    const ParsedStream parsed = ParseStream(run.standard_output, clip.frame_bytes());
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.frames.size(), 2u);
    for (int f = 0; f < 2 && f < static_cast<int>(parsed.frames.size()); ++f) {
        clip.SetFrameSamples(f, parsed.frames[static_cast<std::size_t>(f)]);
    }
    return clip;
}

TEST(DisplayOutput, ShowsBlackForAFrameWithoutCombsAndARedCastForAnInterlacedOne) {
    const TestClip out = RunAndRead({"--show-judgement"});
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            ASSERT_EQ(out.Luma(0, x, y), 16u) << x << "," << y;
        }
    }
    EXPECT_EQ(out.Chroma(0, 1, 3, 3), 128u);
    EXPECT_EQ(out.Chroma(0, 2, 3, 3), 128u);
    EXPECT_EQ(out.Luma(1, 0, 0), 16u);     // no comb at the border
    EXPECT_GT(out.Luma(1, 20, 12), 100u);  // the combs light up
    EXPECT_EQ(out.Chroma(1, 1, 0, 0), 128u);
    EXPECT_EQ(out.Chroma(1, 2, 0, 0), 240u);  // cr 2047 of 2048
}

TEST(DisplayOutput, WithoutTheOptionTheFrameIsFilteredInstead) {
    const TestClip out = RunAndRead({});
    EXPECT_EQ(out.Luma(0, 10, 10), 120u);  // impulse removed
    EXPECT_EQ(out.Luma(0, 11, 10), 120u);
    EXPECT_EQ(out.Luma(1, 20, 12), 60u);   // the combed block is two flat fields: untouched
    EXPECT_EQ(out.Chroma(1, 2, 0, 0), 128u);
}

}  // namespace
}  // namespace medianfilter::host::testing
