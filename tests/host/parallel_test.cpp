// However many threads filter, the program writes the same bytes: the video,
// the statistics and the snapshots, on files and pipes, with the temporal
// gate, and up to the same frame when the input goes wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

// More frames than four threads hold in flight, so the reader waits for
// the writer many times over.
constexpr int kFrames = 40;
constexpr int kBrokenFrame = 23;

std::string BusyBytes() {
    return BusyClip(kFrames, 5).Bytes();
}

std::string Truncated() {
    const std::string bytes = BusyBytes();
    return bytes.substr(0, bytes.size() - 100);
}

std::string BrokenInTheMiddle() {
    const TestClip clip = BusyClip(kFrames, 5);
    std::string bytes = clip.Bytes();
    const std::size_t position =
        clip.header_line().size() + 1 + static_cast<std::size_t>(kBrokenFrame) * (6 + clip.frame_bytes());
    bytes.replace(position, 5, "FRAMX");
    return bytes;
}

// A frame header with parameters takes the frames after it off the plain
// layout, while the last frame, cut by as much, keeps the file's size a
// whole number of plain frames.
std::string ParametersInTheMiddle() {
    TestClip clip = BusyClip(kFrames, 5);
    const std::string parameters = " Xsome";
    clip.SetFrameHeader(kBrokenFrame, "FRAME" + parameters);
    const std::string bytes = clip.Bytes();
    return bytes.substr(0, bytes.size() - parameters.size());
}

struct Scenario {
    const char* name;
    std::vector<std::string> options;
    std::function<std::string()> input;
    bool through_pipes;
    int frames_written;
    const char* error;  // part of the message, or null for a clean run
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

std::vector<Scenario> Scenarios() {
    return {
        {"FileDefaults", {}, BusyBytes, false, kFrames, nullptr},
        {"PipeDefaults", {}, BusyBytes, true, kFrames, nullptr},
        {"FileTemporalGate", {"--use-neighbours"}, BusyBytes, false, kFrames, nullptr},
        {"FileTemporalGateTwoPasses", {"--use-neighbours", "--passes", "2"}, BusyBytes, false, kFrames, nullptr},
        {"PipeTemporalGateThreePasses", {"--use-neighbours", "--passes", "3", "--window-3x3"}, BusyBytes, true, kFrames,
         nullptr},
        {"FileJudgementShown", {"--show-judgement"}, BusyBytes, false, kFrames, nullptr},
        {"FileTruncated", {"--use-neighbours"}, Truncated, false, kFrames - 1, "input frame 39: truncated"},
        {"PipeTruncated", {"--use-neighbours"}, Truncated, true, kFrames - 1, "input frame 39: truncated"},
        {"FileParametersInTheMiddle", {"--use-neighbours"}, ParametersInTheMiddle, false, kFrames - 1,
         "input frame 39: truncated"},
        {"FileBrokenInTheMiddle", {}, BrokenInTheMiddle, false, kBrokenFrame, "input frame 23: frame header expected"},
        {"PipeBrokenInTheMiddle", {"--use-neighbours"}, BrokenInTheMiddle, true, kBrokenFrame,
         "input frame 23: frame header expected"},
    };
}

struct Outputs {
    ProgramRun run;
    std::string video;
    std::string stats;
    std::vector<std::string> snapshots;
};

// Frames that a truncated file still holds: a snapshot beyond its end is
// refused before the run.
constexpr int kSnapshotFrames[] = {0, 17, kFrames - 2};

Outputs RunWithThreads(const Scenario& scenario, int threads) {
    TempDir dir;
    std::vector<std::string> arguments = scenario.options;
    arguments.insert(arguments.end(), {"--quiet", "--threads", std::to_string(threads), "--stats", dir.Path("s.csv")});
    for (const int frame : kSnapshotFrames) {
        arguments.insert(arguments.end(), {"--snapshot", std::to_string(frame) + ":" + dir.Path(std::to_string(frame) + ".png")});
    }
    Outputs outputs;
    if (scenario.through_pipes) {
        arguments.insert(arguments.end(), {"-", "-"});
        outputs.run = RunMedianFilter(arguments, ProgramInput{scenario.input(), std::nullopt});
        outputs.video = outputs.run.standard_output;
    } else {
        WriteFile(dir.Path("in.y4m"), scenario.input());
        arguments.insert(arguments.end(), {dir.Path("in.y4m"), dir.Path("out.y4m")});
        outputs.run = RunMedianFilter(arguments);
        outputs.video = ReadFile(dir.Path("out.y4m"));
    }
    outputs.stats = ReadFile(dir.Path("s.csv"));
    for (const int frame : kSnapshotFrames) {
        outputs.snapshots.push_back(ReadFile(dir.Path(std::to_string(frame) + ".png")));
    }
    return outputs;
}

class ThreadCounts : public ::testing::TestWithParam<Scenario> {};

TEST_P(ThreadCounts, OneAndFourThreadsWriteTheSameBytes) {
    const Scenario& scenario = GetParam();
    const Outputs one = RunWithThreads(scenario, 1);
    const Outputs four = RunWithThreads(scenario, 4);

    // The single-threaded run did what the scenario expects ...
    const TestClip clip = BusyClip(kFrames, 5);
    const ParsedStream parsed = ParseStream(one.video, clip.frame_bytes());
    ASSERT_TRUE(parsed.ok) << one.run.standard_error;
    ASSERT_EQ(static_cast<int>(parsed.frames.size()), scenario.frames_written) << one.run.standard_error;
    EXPECT_FALSE(parsed.frames[0] == clip.frame(0)) << "nothing was filtered";
    EXPECT_EQ(std::count(one.stats.begin(), one.stats.end(), '\n'), scenario.frames_written + 1);
    if (scenario.error == nullptr) {
        EXPECT_EQ(one.run.exit_code, 0) << one.run.standard_error;
        EXPECT_FALSE(one.snapshots.back().empty());
    } else {
        EXPECT_EQ(one.run.exit_code, 1);
        EXPECT_NE(one.run.standard_error.find(scenario.error), std::string::npos) << one.run.standard_error;
    }
    // ... and four threads did exactly the same.
    EXPECT_EQ(four.run.exit_code, one.run.exit_code);
    EXPECT_EQ(four.run.standard_error, one.run.standard_error);
    EXPECT_TRUE(four.video == one.video) << "the video differs";
    EXPECT_EQ(four.stats, one.stats);
    for (std::size_t i = 0; i < one.snapshots.size(); ++i) {
        EXPECT_TRUE(four.snapshots[i] == one.snapshots[i]) << "snapshot of frame " << kSnapshotFrames[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ThreadCounts, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader that ran ahead of the filter without bound would hold most of a
// long clip in memory; the frames in flight per thread are fixed. The clip
// is written frame by frame, so that the test process, whose size the
// child's peak includes until it starts the program, stays small.
void WriteRepeatedFrame(const std::string& path, const TestClip& one_frame, int frames) {
    std::ofstream out(path, std::ios::binary);
    out << one_frame.header_line() << '\n';
    const std::vector<uint8_t>& samples = one_frame.frame(0);
    for (int f = 0; f < frames; ++f) {
        out << "FRAME\n";
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    }
    ASSERT_TRUE(out.good());
}

TEST(ParallelMemory, StaysBoundedWhateverTheClipsLength) {
    constexpr int kShortClip = 20, kLongClip = 600;
    // The long clip holds 69 MB of samples and 276 MB of decoded pictures.
    constexpr long kAllowedGrowthKib = 24 * 1024;
    const TestClip one_frame = SmoothClip(Format420(), 320, 240, 1, 3);
    TempDir dir;
    long peaks[2] = {};
    for (const int frames : {kShortClip, kLongClip}) {
        WriteRepeatedFrame(dir.Path("in.y4m"), one_frame, frames);
        const ProgramRun run = RunMedianFilter({"--quiet", "--threads", "2", dir.Path("in.y4m"), "/dev/null"});
        ASSERT_EQ(run.exit_code, 0) << run.standard_error;
        peaks[frames == kLongClip ? 1 : 0] = run.peak_memory_kib;
    }
    EXPECT_LT(peaks[1], peaks[0] + kAllowedGrowthKib) << "short clip " << peaks[0] << " KiB";
}

}  // namespace
}  // namespace medianfilter::host::testing
