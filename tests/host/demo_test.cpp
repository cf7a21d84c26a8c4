/*
 * Runs the built-in demo in a temporary directory and checks its counts, its report and the files
 * it leaves. The demo makes a clip of woven and progressive frames with specks, filters it and
 * compares the filter's judgement with what the clip is known to hold. Further tests cover the
 * judgement switched off, earlier demo files with and without no_overwrite, and the clip being
 * repeatable.
 */
#include "host/demo_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/demo_clip.h"
#include "host/host_error.h"
#include "tests/host/test_files.h"

namespace medianfilter::host {
namespace {

TEST(Demo, WovenFramesAreJudgedInterlacedProgressiveOnesNotAndSpecksGo) {
    testing::TempDir dir;
    HostOptions options;
    options.demo_directory = dir.Path("demo");
    const DemoResult result = MakeAndFilterDemo(options, false);

    EXPECT_EQ(result.summary.frames, kDemoFrameCount);
    // With no woven frames the equality below would hold as 0 equals 0, so the counts must be
    // above zero first.
    ASSERT_GT(result.woven_frames, 0);
    ASSERT_GT(result.progressive_frames, 0);
    EXPECT_EQ(result.woven_judged_interlaced, result.woven_frames);
    EXPECT_EQ(result.progressive_judged_interlaced, 0);
    ASSERT_GT(result.speck_pixels, 0);
    // At least 95 percent, in whole numbers to avoid rounding: of 200 speck pixels 190 must go, as
    // 190 * 100 equals 200 * 95.
    EXPECT_GE(result.speck_pixels_removed * 100, result.speck_pixels * 95)
        << result.speck_pixels_removed << " of " << result.speck_pixels;
    EXPECT_NE(DemoReport(options, result).find("judgement matches the clip: yes"), std::string::npos);

    for (const char* name : {"input.y4m", "output.y4m", "stats.csv", "snapshot-03-progressive.png",
                             "snapshot-08-woven.png"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.Path(std::string("demo/") + name))) << name;
    }
    std::ifstream stats(dir.Path("demo/stats.csv"));
    int lines = 0;
    for (std::string line; std::getline(stats, line);) {
        ++lines;
    }
    // One line of column names and one for each frame.
    EXPECT_EQ(lines, kDemoFrameCount + 1);
}

TEST(Demo, WithoutTheJudgementNoFrameIsInterlaced) {
    testing::TempDir dir;
    HostOptions options;
    options.demo_directory = dir.Path("demo");
    // With the judgement off, the woven frames go unrecognised, so the report has to say that the
    // judgement does not match the clip.
    options.settings.checkbox_values[kCheckInterlace] = kCheckboxOff;
    const DemoResult result = MakeAndFilterDemo(options, false);
    EXPECT_EQ(result.woven_judged_interlaced, 0);
    EXPECT_NE(DemoReport(options, result).find("judgement matches the clip: no"), std::string::npos);
}

constexpr const char* kDemoFiles[] = {"input.y4m", "output.y4m", "stats.csv", "snapshot-03-progressive.png",
                                      "snapshot-08-woven.png"};

// Reads in binary so that the bytes come back unchanged; a file that cannot be opened gives an
// empty string.
std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// With --no-overwrite, any one demo file already there stops the demo before
// it writes anything: the file keeps its contents and no other file appears.
TEST(Demo, NoOverwriteKeepsEveryFileOfAnEarlierDemo) {
    for (const char* kept : kDemoFiles) {
        SCOPED_TRACE(kept);
        // A new directory for each round, so that the kept file is the sole one there before the
        // demo starts.
        testing::TempDir dir;
        HostOptions options;
        options.demo_directory = dir.Path("demo");
        options.no_overwrite = true;
        std::filesystem::create_directories(options.demo_directory);
        const std::string kept_path = dir.Path(std::string("demo/") + kept);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the demo looks.
        std::ofstream(kept_path) << "kept";

        EXPECT_THROW(MakeAndFilterDemo(options, false), HostError);
        EXPECT_EQ(Contents(kept_path), "kept");
        for (const char* other : kDemoFiles) {
            // Turned into a string so that the names are compared by their text, not by address.
            if (std::string(other) != kept) {
                EXPECT_FALSE(std::filesystem::exists(dir.Path(std::string("demo/") + other))) << other;
            }
        }
    }
}

TEST(Demo, WithoutNoOverwriteAnEarlierDemoIsReplaced) {
    testing::TempDir dir;
    HostOptions options;
    options.demo_directory = dir.Path("demo");
    std::filesystem::create_directories(options.demo_directory);
    std::ofstream(dir.Path("demo/input.y4m")) << "old";
    const DemoResult result = MakeAndFilterDemo(options, false);
    EXPECT_EQ(result.summary.frames, kDemoFrameCount);
    EXPECT_NE(Contents(dir.Path("demo/input.y4m")), "old");
}

TEST(Demo, TheClipIsTheSameEachTime) {
    const DemoFrame first = MakeDemoFrame(7);
    const DemoFrame again = MakeDemoFrame(7);
    EXPECT_TRUE(first.samples == again.samples);
    EXPECT_FALSE(first.specks.empty());
    // Guards against a generator that ignores the frame number, which would pass the comparison
    // above.
    EXPECT_FALSE(MakeDemoFrame(8).samples == first.samples);
}

}  // namespace
}  // namespace medianfilter::host
