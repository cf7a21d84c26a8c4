// --frames FIRST:COUNT filters a segment with the frames just outside it as
// the temporal gate's neighbours, so segments filtered apart and joined are
// one run over the whole clip, byte for byte, statistics included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

// The segments of each joined case cover frames 0 to 11 of this length, and the refused start 12:1
// is the first index past it, so a change here means changing those too.
constexpr int kFrames = 12;

// A start and a length: {5, 4} is frames 5 to 8. The length may run past the end of the clip.
struct Segment {
    int first, count;
};

// The header line of every segment but the first is dropped, as
// `tail -n +2` does; likewise the CSV header.
std::string JoinedAfterFirstLine(const std::vector<std::string>& pieces) {
    // There must be at least one piece, and it keeps its first line.
    std::string joined = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // A piece without a line break is appended whole, since npos + 1 wraps to 0.
        joined += pieces[i].substr(pieces[i].find('\n') + 1);
    }
    return joined;
}

// The ways the input reaches the program: a file whose frames lie at computable offsets, a file
// where one longer frame header shifts those after it, and standard input, which cannot be entered
// in the middle.
enum class Source { kPlainFile, kFileWithFrameParameters, kPipe };

struct SegmentCase {
    const char* name;
    Source source;
    // In clip order, without gaps or overlaps; otherwise the joined pieces could not equal the
    // whole run.
    std::vector<Segment> segments;
};

void PrintTo(const SegmentCase& c, std::ostream* out) {
    *out << c.name;
}

// Built afresh on each call, so the comparisons rely on equal arguments giving equal bytes.
TestClip SegmentClip(Source source) {
    TestClip clip = BusyClip(kFrames, 8);
    if (source == Source::kFileWithFrameParameters) {
        clip.SetFrameHeader(3, "FRAME XTAG=three");  // the frames no longer sit at fixed offsets
    }
    return clip;
}

struct RunOutput {
    ProgramRun run;
    std::string video;
    std::string stats;
};

// Runs the program once over the case's clip. An empty range means the whole clip, otherwise it
// holds the option and its value, such as --frames 5:4. The name keeps the outputs of several runs
// apart in the one directory they share.
RunOutput RunSegment(const SegmentCase& c, const std::vector<std::string>& range, TempDir& dir, const std::string& name) {
    const std::string bytes = SegmentClip(c.source).Bytes();
    // With neighbours in use, a frame at a cut depends on frames outside its segment, which is
    // where a wrong join would show.
    std::vector<std::string> arguments = {"--quiet", "--use-neighbours", "--stats", dir.Path(name + ".csv")};
    arguments.insert(arguments.end(), range.begin(), range.end());
    RunOutput output;
    if (c.source == Source::kPipe) {
        arguments.insert(arguments.end(), {"-", "-"});
        output.run = RunMedianFilter(arguments, ProgramInput{bytes, std::nullopt});
        // With "-" as output the video is what the program printed, so anything else on standard
        // output would spoil the comparison.
        output.video = output.run.standard_output;
    } else {
        // The first run of a case writes the input and the later ones reuse it.
        if (!std::filesystem::exists(dir.Path("in.y4m"))) {
            WriteFile(dir.Path("in.y4m"), bytes);
        }
        arguments.insert(arguments.end(), {dir.Path("in.y4m"), dir.Path(name + ".y4m")});
        output.run = RunMedianFilter(arguments);
        output.video = ReadFile(dir.Path(name + ".y4m"));
    }
    output.stats = ReadFile(dir.Path(name + ".csv"));
    return output;
}

class Segments : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, JoinedGiveTheWholeRun) {
    const SegmentCase& c = GetParam();
    TempDir dir;
    // The uncut run comes first, as the reference for both the video and the statistics.
    const RunOutput whole = RunSegment(c, {}, dir, "whole");
    ASSERT_EQ(whole.run.exit_code, 0) << whole.run.standard_error;
    std::vector<std::string> videos, stats;
    for (const Segment& segment : c.segments) {
        const std::string range = std::to_string(segment.first) + ":" + std::to_string(segment.count);
        // Starts differ within a case, so naming the outputs by them, as in part0 and part5, keeps
        // one segment from overwriting another.
        const RunOutput part = RunSegment(c, {"--frames", range}, dir, "part" + std::to_string(segment.first));
        ASSERT_EQ(part.run.exit_code, 0) << range << ": " << part.run.standard_error;
        // Each part is parsed by itself, because the join drops the later headers and would hide a
        // bad one.
        const ParsedStream parsed = ParseStream(part.video, SegmentClip(c.source).frame_bytes());
        ASSERT_TRUE(parsed.ok) << range;
        // A segment past the end is cut short: {7, 100} of 12 frames gives min(100, 5) = 5.
        EXPECT_EQ(static_cast<int>(parsed.frames.size()), std::min(segment.count, kFrames - segment.first)) << range;
        // Takes the first row after the CSV header, as many characters as the frame number has
        // digits, plus the comma. For a segment starting at 1 this compares "1,", so a row
        // numbered 11 does not pass.
        EXPECT_EQ(part.stats.substr(part.stats.find('\n') + 1, std::to_string(segment.first).size() + 1),
                  std::to_string(segment.first) + ",")
            << "the first row is numbered as in the input";
        videos.push_back(part.video);
        stats.push_back(part.stats);
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary videos.
    EXPECT_TRUE(JoinedAfterFirstLine(videos) == whole.video) << "the joined video differs from one run";
    EXPECT_EQ(JoinedAfterFirstLine(stats), whole.stats);
}

// The one-frame segments at 0 and 11 have a neighbour on one side only, and the one at 1 has both
// of its neighbours outside the segment. The names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Each, Segments,
    ::testing::Values(SegmentCase{"PlainFile", Source::kPlainFile, {{0, 5}, {5, 4}, {9, 3}}},
                      SegmentCase{"PlainFileOneFrameSegments", Source::kPlainFile, {{0, 1}, {1, 1}, {2, 9}, {11, 1}}},
                      SegmentCase{"PlainFileLastRunsPastTheEnd", Source::kPlainFile, {{0, 7}, {7, 100}}},
                      SegmentCase{"FileWithFrameParameters", Source::kFileWithFrameParameters, {{0, 2}, {2, 3}, {5, 7}}},
                      SegmentCase{"Pipe", Source::kPipe, {{0, 1}, {1, 5}, {6, 5}, {11, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentErrors, AStartBeyondTheEndIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), BusyClip(kFrames, 8).Bytes());
    // Twelve frames are numbered 0 to 11, so 12 is the smallest start that must be refused.
    const ProgramRun run = RunMedianFilter({"--frames", "12:1", dir.Path("in.y4m"), dir.Path("out.y4m")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("--frames starts at frame 12, but the input has only 12 frames"),
              std::string::npos)
        << run.standard_error;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.y4m")));
}

// A file that holds no whole frame, read without --frames: there is no
// range to start, so the file reads like a pipe of the same bytes.
struct NoWholeFrameCase {
    const char* name;
    std::size_t bytes_cut_from_the_frame;  // all of it: the header alone
    int exit_code;
    const char* message;  // in standard error, or "" for none
};

void PrintTo(const NoWholeFrameCase& c, std::ostream* out) {
    *out << c.name;
}

class NoWholeFrame : public ::testing::TestWithParam<NoWholeFrameCase> {};

TEST_P(NoWholeFrame, AFileReadsLikeAPipe) {
    const NoWholeFrameCase& c = GetParam();
    const TestClip clip = BusyClip(1, 8);
    const std::string header = clip.header_line() + "\n";
    // Everything after the stream header: the frame's own header line and its samples. The cut is
    // taken from the end of this.
    const std::string frame = clip.Bytes().substr(header.size());
    // Limits the cut to what is there, so that the subtraction below gives 0 for kWholeFrame
    // instead of wrapping round.
    const std::size_t cut = std::min(c.bytes_cut_from_the_frame, frame.size());
    const std::string bytes = header + frame.substr(0, frame.size() - cut);
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), bytes);
    for (const ProgramRun& run : {RunMedianFilter({dir.Path("in.y4m"), dir.Path("out.y4m")}),
                                  RunMedianFilter({"-", "-"}, ProgramInput{bytes, std::nullopt})}) {
        EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
        // The user gave no --frames, so no message may speak of it.
        EXPECT_EQ(run.standard_error.find("--frames"), std::string::npos) << run.standard_error;
        if (*c.message != '\0') {
            EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << run.standard_error;
        }
    }
}

// The largest size there is, brought down to the frame's real length by the test.
const std::size_t kWholeFrame = std::string::npos;

// A stream header with no frames is a valid empty clip and succeeds, while a frame that has begun
// and stops short is an error naming frame 0.
INSTANTIATE_TEST_SUITE_P(
    Each, NoWholeFrame,
    ::testing::Values(NoWholeFrameCase{"HeaderOnly", kWholeFrame, 0, ""},
                      NoWholeFrameCase{"TruncatedFirstFrame", 7, 1, "input frame 0: truncated"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentErrors, APipeThatEndsBeforeTheStartIsAnError) {
    // Unlike a file, a pipe shows its length only by ending, so the start at 20 is found to be out
    // of reach after the 12 frames have been read.
    const ProgramRun run =
        RunMedianFilter({"--frames", "20:2", "-", "-"}, ProgramInput{BusyClip(kFrames, 8).Bytes(), std::nullopt});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("the input ends before it"), std::string::npos) << run.standard_error;
}

TEST(SegmentErrors, ATruncatedFrameBeforeTheSegmentIsNamed) {
    TestClip clip = BusyClip(kFrames, 8);
    clip.SetFrameHeader(2, "FRAME X");  // no longer plain, so the frames before the segment are read through
    std::string bytes = clip.Bytes();
    const std::size_t third = bytes.find("FRAME X");
    // Both strings are 7 characters long, so nothing behind them moves. The new line still begins
    // with FRAME but has no space after it, which must not pass for a frame header.
    bytes.replace(third, 7, "FRAMEX ");
    const ProgramRun run = RunMedianFilter({"--frames", "6:2", "-", "-"}, ProgramInput{bytes, std::nullopt});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("input frame 2: frame header expected"), std::string::npos) << run.standard_error;
}

// A regular file of plain frames is entered at the segment's start by its
// offset, without reading the frames before: a damaged frame header there
// goes unseen, where a pipe, read through, reports it.
TEST(SegmentEntry, ARegularFileIsEnteredAtTheSegmentAndAPipeIsReadThrough) {
    const TestClip clip = BusyClip(kFrames, 8);
    std::string bytes = clip.Bytes();
    // The start of frame 1's header: the stream header and its line break, then the 6 bytes of
    // "FRAME" with its line break and the samples of frame 0.
    const std::size_t second_frame = clip.header_line().size() + 1 + 6 + clip.frame_bytes();
    bytes.replace(second_frame, 5, "FRAMX");
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), bytes);
    // The segment is frames 6 to 8, with 5 and 9 just outside it, so the damage in frame 1 lies
    // well clear of what has to be read.
    const ProgramRun from_file = RunMedianFilter({"--quiet", "--frames", "6:3", dir.Path("in.y4m"), dir.Path("out.y4m")});
    EXPECT_EQ(from_file.exit_code, 0) << from_file.standard_error;
    const ParsedStream parsed = ParseStream(ReadFile(dir.Path("out.y4m")), clip.frame_bytes());
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.frames.size(), 3u);
    const ProgramRun from_pipe = RunMedianFilter({"--quiet", "--frames", "6:3", "-", "-"}, ProgramInput{bytes, std::nullopt});
    EXPECT_EQ(from_pipe.exit_code, 1);
    EXPECT_NE(from_pipe.standard_error.find("input frame 1: frame header expected"), std::string::npos)
        << from_pipe.standard_error;
}

struct CountCase {
    const char* name;
    // A function rather than the bytes, so that a clip is built when its test runs and not while
    // the tests are being registered.
    std::function<std::string()> input;
    bool through_pipe;
    std::string expected;
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(FrameCount, IsPrintedWithoutFiltering) {
    const CountCase& c = GetParam();
    TempDir dir;
    ProgramRun run;
    if (c.through_pipe) {
        run = RunMedianFilter({"--count-frames", "-"}, ProgramInput{c.input(), std::nullopt});
    } else {
        WriteFile(dir.Path("in.y4m"), c.input());
        run = RunMedianFilter({"--count-frames", dir.Path("in.y4m")});
    }
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    // Exact equality: the number and a line break are all that may reach standard output.
    EXPECT_EQ(run.standard_output, c.expected);
}

// The longer header on frame 0 makes division by a fixed frame size unreliable, yet the count must
// still be 7. A clip without frames counts as 0 and is no error.
INSTANTIATE_TEST_SUITE_P(
    Each, FrameCount,
    ::testing::Values(CountCase{"PlainFile", [] { return BusyClip(7, 1).Bytes(); }, false, "7\n"},
                      CountCase{"FileWithFrameParameters",
                                [] {
                                    TestClip clip = BusyClip(7, 1);
                                    clip.SetFrameHeader(0, "FRAME Ixyz");
                                    return clip.Bytes();
                                },
                                false, "7\n"},
                      CountCase{"Pipe", [] { return BusyClip(5, 1).Bytes(); }, true, "5\n"},
                      CountCase{"NoFrames", [] { return BusyClip(1, 1).header_line() + "\n"; }, false, "0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace medianfilter::host::testing
