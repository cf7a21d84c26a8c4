// Whatever goes wrong, the program stops with a message naming the problem
// and the frame, exits non-zero, and every frame written before is whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

constexpr int kFrames = 4;

// The seed is fixed, so every call returns the same clip; ExpectWholeFrames relies on this when it
// rebuilds the input to compare with.
TestClip GoodClip() {
    return SmoothClip(Format420(), 32, 16, kFrames, 21);
}

// cut_from_end must not exceed the size: the unsigned difference would wrap and substr would
// return the whole string.
std::string Prefix(const std::string& bytes, std::size_t cut_from_end) {
    return bytes.substr(0, bytes.size() - cut_from_end);
}

// A frame takes 6 bytes for "FRAME" and its newline, then its samples, so frame 2 starts two such
// blocks after the header line. The replacement is as long as the original word, so all later
// bytes keep their places and only this one header is wrong.
std::string BrokenFrameHeader(int frame) {
    const TestClip clip = GoodClip();
    std::string bytes = clip.Bytes();
    const std::size_t header = clip.header_line().size() + 1;
    const std::size_t position = header + static_cast<std::size_t>(frame) * (6 + clip.frame_bytes());
    bytes.replace(position, 5, "FRAMX");
    return bytes;
}

// The input is a function, so its bytes are built when the test runs and not when the suite is
// registered. The name becomes part of the test's name and must therefore consist of characters
// GoogleTest accepts there.
struct BadInput {
    const char* name;
    std::function<std::string()> input;
    std::vector<const char*> message_parts;
    int frames_written;  // -1: the output is not even created
};

// GoogleTest finds this by argument lookup and prints the name where it would otherwise dump the
// object's bytes.
void PrintTo(const BadInput& bad, std::ostream* out) {
    *out << bad.name;
}

// Frames are numbered from 0, so a fault in input frame 2 goes with two frames written, and a
// stray "FRA" after the four good frames is reported as frame 4. The size limit case is one row
// too tall: 8192 x 4320 is exactly the 35389440 pixels that the message must name.
std::vector<BadInput> BadInputs() {
    return {
        {"MalformedHeader", [] { return std::string("YUV4MPEG2 W32 Hx C420\nFRAME\n"); },
         {"input header", "H must be"}, -1},
        {"UnsupportedFormat", [] { return std::string("YUV4MPEG2 W32 H16 C420p11\nFRAME\n"); },
         {"input header", "C420p11", "-pix_fmt"}, -1},
        {"EmptyInput", [] { return std::string(); }, {"input header", "empty"}, -1},
        {"FrameHeaderThatIsNotOne", [] { return BrokenFrameHeader(2); }, {"input frame 2", "frame header expected", "FRAMX"}, 2},
        {"TruncatedLastFrame", [] { return Prefix(GoodClip().Bytes(), 100); }, {"input frame 3", "truncated"}, 3},
        {"EndInsideAFrameHeader", [] { return GoodClip().Bytes() + "FRA"; }, {"input frame 4", "frame header"}, 4},
        {"BeyondTheHostsLimit", [] { return std::string("YUV4MPEG2 W8192 H4321 C444\n"); },
         {"input frame 0", "8192x4321", "35389440 pixels"}, -1},
    };
}

class BadInputRun : public ::testing::TestWithParam<BadInput> {};

// Compares the output with the unfiltered input, which works because the smooth clip is expected
// to pass through the filter unchanged. The frame count is asserted before the loop, since a
// shorter result would be indexed past its end.
void ExpectWholeFrames(const std::string& output, int frames) {
    const TestClip clip = GoodClip();
    const ParsedStream parsed = ParseStream(output, clip.frame_bytes());
    ASSERT_TRUE(parsed.ok) << "the output is not a valid stream";
    EXPECT_EQ(parsed.header_line, clip.header_line());
    ASSERT_EQ(static_cast<int>(parsed.frames.size()), frames);
    for (int i = 0; i < frames; ++i) {
        EXPECT_TRUE(parsed.frames[static_cast<std::size_t>(i)] == clip.frame(i)) << "frame " << i;
    }
}

// The wording around the parts is free; only these pieces must appear on standard error, in any
// order.
void ExpectMessage(const ProgramRun& run, const std::vector<const char*>& parts) {
    EXPECT_NE(run.exit_code, 0);
    for (const char* part : parts) {
        EXPECT_NE(run.standard_error.find(part), std::string::npos) << run.standard_error;
    }
}

TEST_P(BadInputRun, FromAFile) {
    const BadInput& bad = GetParam();
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), bad.input());
    const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), dir.Path("out.y4m")});
    ExpectMessage(run, bad.message_parts);
    // A fault found before the first frame must leave no file at all, not even an empty one.
    if (bad.frames_written < 0) {
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.y4m")));
    } else {
        ExpectWholeFrames(ReadFile(dir.Path("out.y4m")), bad.frames_written);
    }
}

// The same cases without files. Standard output exists whatever happens, so "not created" becomes
// "nothing written", not even a stream header.
TEST_P(BadInputRun, FromAPipeToAPipe) {
    const BadInput& bad = GetParam();
    const ProgramRun run = RunMedianFilter({"-", "-"}, ProgramInput{bad.input(), std::nullopt});
    ExpectMessage(run, bad.message_parts);
    if (bad.frames_written < 0) {
        EXPECT_TRUE(run.standard_output.empty());
    } else {
        ExpectWholeFrames(run.standard_output, bad.frames_written);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, BadInputRun, ::testing::ValuesIn(BadInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// 860 x 580 is 498,800, so this frame exceeds that map by 1,200 pixels. Both the display and the
// snapshot are requested, and the test asks only that the run succeeds.
TEST(FrameSize, BeyondTheInitialCombMapTheDisplayIsDrawn) {
    // (500 - 1) * 1000 + 1000 = 500,000 pixels: more than a comb map made
    // for 860 by 580 holds.
    TestClip clip(1000, 500, Format420(), "F25:1");
    clip.AddFrame();
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    const ProgramRun run = RunMedianFilter({"--show-judgement", "--snapshot", "0:" + dir.Path("s.png"),
                                            dir.Path("in.y4m"), dir.Path("display.y4m")});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
}

TEST(UnwritableOutput, AMissingDirectoryIsNamed) {
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), GoodClip().Bytes());
    const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), dir.Path("no/such/out.y4m")});
    ExpectMessage(run, {"cannot open output", "no/such/out.y4m"});
}

// On Linux /dev/full opens normally and every write to it fails for lack of space, so the error
// can come only from writing. Naming the header requires that its write is checked before any
// frame is sent.
TEST(UnwritableOutput, AFullDeviceFailsAtTheHeader) {
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), GoodClip().Bytes());
    const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), "/dev/full"});
    ExpectMessage(run, {"output header", "write failed"});
}

// The limit falls inside the third frame, which is number 2 in the message. The file must still
// parse as a stream of exactly two frames.
TEST(UnwritableOutput, AWriteThatFailsMidwayLeavesTheFramesBeforeItWhole) {
    const TestClip clip = GoodClip();
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    // Room for the header, two frames and half of the third.
    const long limit = static_cast<long>(clip.header_line().size() + 1 + 2 * (6 + clip.frame_bytes()) +
                                         clip.frame_bytes() / 2);
    const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), dir.Path("out.y4m")}, ProgramInput{std::nullopt, limit});
    ExpectMessage(run, {"output frame 2", "write failed"});
    ExpectWholeFrames(ReadFile(dir.Path("out.y4m")), 2);
}

// A hard link is the same file under another name, so comparing path strings would miss it. The
// cases cover the main output, the statistics and the snapshot, as each of them could overwrite
// the input.
TEST(UnwritableOutput, TheInputFileItselfIsRefusedAndKept) {
    const TestClip clip = GoodClip();
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    std::filesystem::create_hard_link(dir.Path("in.y4m"), dir.Path("link.y4m"));
    std::filesystem::create_hard_link(dir.Path("in.y4m"), dir.Path("link.png"));
    const std::vector<std::vector<std::string>> overwriting = {
        {dir.Path("in.y4m"), dir.Path("in.y4m")},
        {dir.Path("in.y4m"), dir.Path("link.y4m")},
        {"--stats", dir.Path("in.y4m"), dir.Path("in.y4m"), dir.Path("out.y4m")},
        {"--snapshot", "0:" + dir.Path("link.png"), dir.Path("in.y4m"), dir.Path("out.y4m")},
    };
    for (const std::vector<std::string>& arguments : overwriting) {
        const ProgramRun run = RunMedianFilter(arguments);
        ExpectMessage(run, {"is the input file itself"});
        // Checked after every run, because a program that truncated the file on opening and
        // refused it afterwards would still print the right message.
        EXPECT_TRUE(ReadFile(dir.Path("in.y4m")) == clip.Bytes());
    }
}

// Found before the first frame: the output that was there is kept, and the
// snapshot file opened before it is not left behind.
TEST(UnwritableStatistics, StopTheRunBeforeTheFirstFrame) {
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), GoodClip().Bytes());
    // The old text serves as a marker: opening the output for writing before the statistics file
    // would already have emptied it.
    WriteFile(dir.Path("out.y4m"), "an older output");
    const ProgramRun run = RunMedianFilter({"--snapshot", "0:" + dir.Path("s.png"), "--stats",
                                            dir.Path("no/such/s.csv"), dir.Path("in.y4m"), dir.Path("out.y4m")});
    EXPECT_EQ(run.exit_code, 1);
    ExpectMessage(run, {"cannot create statistics file", "no/such/s.csv"});
    EXPECT_EQ(ReadFile(dir.Path("out.y4m")), "an older output");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("s.png")));
}

// Here the statistics file opens without trouble, unlike one in a missing directory, and the
// failure appears only when its contents are written. It must still end the run with an error.
TEST(UnwritableStatistics, StopTheRunNamingTheFile) {
    const TestClip clip = GoodClip();
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    const ProgramRun run = RunMedianFilter({dir.Path("in.y4m"), dir.Path("out.y4m"), "--stats", "/dev/full"});
    ExpectMessage(run, {"statistics file", "/dev/full"});
}

}  // namespace
}  // namespace medianfilter::host::testing
