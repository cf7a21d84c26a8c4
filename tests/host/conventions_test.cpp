// The conventions of ffmpeg-style tools: standard streams by default,
// statistics to standard output, refusing to overwrite, a version, and
// header lines from systems that end lines with CR LF.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

// Frame 0 carries an impulse the filter removes, so that a run that read
// and filtered nothing cannot pass for one that did.
TestClip ImpulseClip() {
    // Three frames of 32 by 16 from a fixed seed, so each call yields the same bytes and tests may
    // build the clip again instead of sharing it.
    TestClip clip = SmoothClip(Format420(), 32, 16, 3, 5);
    // The sample jumps to the far end of the range, at least 127 levels away: 129 becomes 0, and
    // 128 becomes 255.
    clip.SetLuma(0, 10, 8, clip.Luma(0, 10, 8) > 128 ? 0 : 255);
    return clip;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own directory
// holding just in.y4m. The tests take the bytes of a plain run between two named files as the
// reference and compare other ways of calling the program with it.
class Conventions : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(dir_.Path("in.y4m"), ImpulseClip().Bytes()); }

    // The output of the plain run with both files named.
    std::string NamedRunOutput() {
        // The result goes to named.y4m, a name the tests do not use for their own output, so
        // out.y4m is still absent afterwards. That matters to the run with -n. The check below is
        // an EXPECT because an ASSERT cannot be used in a function that returns a value.
        const ProgramRun run = RunMedianFilter({"-q", dir_.Path("in.y4m"), dir_.Path("named.y4m")});
        EXPECT_EQ(run.exit_code, 0) << run.standard_error;
        return ReadFile(dir_.Path("named.y4m"));
    }

    TempDir dir_;
};

TEST_F(Conventions, WithoutArgumentsTheVideoGoesFromStandardInputToStandardOutput) {
    const std::string expected = NamedRunOutput();
    ASSERT_NE(expected, ImpulseClip().Bytes());
    ProgramInput redirected;
    redirected.standard_input_file = dir_.Path("in.y4m");
    redirected.standard_output_file = dir_.Path("out.y4m");
    const ProgramRun run = RunMedianFilter({"-q"}, redirected);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary streams into
    // the log.
    EXPECT_TRUE(ReadFile(dir_.Path("out.y4m")) == expected);

    // A lone dash names standard input, and the output is left out. Nothing is redirected to a
    // file here, so the video comes back in standard_output.
    const ProgramRun piped = RunMedianFilter({"-q", "-"}, ProgramInput{ImpulseClip().Bytes(), std::nullopt});
    EXPECT_EQ(piped.exit_code, 0) << piped.standard_error;
    EXPECT_TRUE(piped.standard_output == expected);
}

// Nobody types video: with standard input a terminal the run stops at once
// instead of waiting for it.
TEST_F(Conventions, AStandardInputThatIsATerminalIsRefused) {
    ProgramInput terminal;
    terminal.standard_input_terminal = true;
    const ProgramRun run = RunMedianFilter({"-", dir_.Path("out.y4m")}, terminal);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("standard input is a terminal"), std::string::npos) << run.standard_error;
    // The refusal has to come before the output is opened, or an empty out.y4m would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("out.y4m")));
}

TEST_F(Conventions, StatisticsGoToStandardOutputWhenTheVideoGoesToAFile) {
    const std::string expected = NamedRunOutput();
    // The first dash is the value of --stats, not the input; the two paths after it are the input
    // and the output.
    const ProgramRun run = RunMedianFilter({"-q", "--stats", "-", dir_.Path("in.y4m"), dir_.Path("out.y4m")});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(ReadFile(dir_.Path("out.y4m")) == expected);
    // Searching backwards from position 0 can match just at the very start, so this asks whether
    // the text begins with the column names.
    ASSERT_EQ(run.standard_output.rfind("frame,comb_count,", 0), 0u) << run.standard_output;
    // The clip has frames 0 to 2, so a line starting with 2 shows that the statistics reach the
    // last frame.
    EXPECT_NE(run.standard_output.find("\n2,"), std::string::npos) << run.standard_output;
    // YUV4MPEG2 opens a Y4M stream; finding it would mean that video got mixed into the
    // statistics.
    EXPECT_EQ(run.standard_output.find("YUV4MPEG2"), std::string::npos);
}

TEST_F(Conventions, StatisticsToStandardOutputAreRefusedWhenTheVideoGoesThere) {
    // Both ways of sending the video to standard output are tried: leaving the output out and
    // naming it with a dash.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--stats", "-", dir_.Path("in.y4m")},
          std::vector<std::string>{"--stats", "-", dir_.Path("in.y4m"), "-"}}) {
        const ProgramRun run = RunMedianFilter(arguments);
        // Arguments that contradict each other exit with 2, whereas a terminal as input or an
        // existing file exits with 1.
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.standard_output.empty());
        EXPECT_NE(run.standard_error.find("--stats -"), std::string::npos) << run.standard_error;
    }
}

TEST_F(Conventions, NoOverwriteRefusesAnyExistingFileBeforeReadingTheInput) {
    struct Case {
        // The file made before the run, which the error message must name and the run must leave
        // as it was.
        const char* existing;
        // What makes the run want to write that file. It is empty for out.y4m, which every run
        // here names as its output anyway.
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"out.y4m", {}},
        {"s.csv", {"--stats", dir_.Path("s.csv")}},
        {"s.png", {"--snapshot", "0:" + dir_.Path("s.png")}},
    };
    for (const Case& c : cases) {
        for (const char* flag : {"-n", "--no-overwrite"}) {
            // The contents name the file, so a file overwritten or swapped with another shows up
            // in the comparison after the run.
            const std::string kept = std::string("older ") + c.existing;
            WriteFile(dir_.Path(c.existing), kept);
            std::vector<std::string> arguments = c.options;
            // An input that does not exist: a run that read it would say so instead.
            arguments.insert(arguments.end(), {flag, dir_.Path("missing.y4m"), dir_.Path("out.y4m")});
            const ProgramRun run = RunMedianFilter(arguments);
            EXPECT_EQ(run.exit_code, 1) << c.existing;
            EXPECT_NE(run.standard_error.find(std::string(c.existing) + "' exists"), std::string::npos)
                << run.standard_error;
            EXPECT_EQ(ReadFile(dir_.Path(c.existing)), kept);
            // Without this the file would still be there for the next case, and that run could be
            // refused over the wrong file. A left-over out.y4m, for instance, would also stand in
            // the way of the s.csv case.
            std::filesystem::remove(dir_.Path(c.existing));
        }
    }
}

// The other half of the rule: when no target exists, -n changes neither the exit code nor a byte
// of the output.
TEST_F(Conventions, NoOverwriteWritesFilesThatDoNotExistYet) {
    const std::string expected = NamedRunOutput();
    const ProgramRun run = RunMedianFilter({"-q", "-n", dir_.Path("in.y4m"), dir_.Path("out.y4m")});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(ReadFile(dir_.Path("out.y4m")) == expected);
}

TEST_F(Conventions, VersionIsPrintedOnStandardOutput) {
    const ProgramRun run = RunMedianFilter({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    // The whole output is compared, so an extra line or a missing line end fails too.
    EXPECT_EQ(run.standard_output, std::string("medianfilter ") + MEDIANFILTER_PROJECT_VERSION + "\n");
}

// The stream header and every frame header end in CR LF; the output is the
// one the same stream with plain LF gives.
TEST_F(Conventions, HeaderLinesEndingInCarriageReturnLineFeedReadAsPlainLines) {
    const TestClip clip = ImpulseClip();
    std::string crlf = clip.header_line() + "\r\n";
    for (int frame = 0; frame < clip.frame_count(); ++frame) {
        crlf += "FRAME\r\n";
        // The samples are copied as they are; just the line ends of the headers differ from
        // in.y4m. A reader that left the CR in the header or took it for the first sample would
        // shift or spoil the frames.
        crlf.append(clip.frame(frame).begin(), clip.frame(frame).end());
    }
    WriteFile(dir_.Path("crlf.y4m"), crlf);
    const std::string expected = NamedRunOutput();
    // The same bytes are read once from a file and once through a pipe. The second run replaces
    // out.y4m, which is allowed without -n.
    for (const bool piped : {false, true}) {
        const ProgramRun run =
            piped ? RunMedianFilter({"-q", "-", dir_.Path("out.y4m")}, ProgramInput{crlf, std::nullopt})
                  : RunMedianFilter({"-q", dir_.Path("crlf.y4m"), dir_.Path("out.y4m")});
        EXPECT_EQ(run.exit_code, 0) << run.standard_error;
        EXPECT_TRUE(ReadFile(dir_.Path("out.y4m")) == expected) << (piped ? "pipe" : "file");
    }
}

// The help states the smallest spike the default threshold catches in 8-bit
// levels; a spike just above it goes, one just below stays.
TEST(HelpAndBehaviour, TheDefaultThresholdCatchesTheSpikeTheHelpNames) {
    const ProgramRun help = RunMedianFilter({"--help"});
    // The search starts at the threshold option so that a figure given for another option is not
    // picked up.
    const std::string threshold_help = help.standard_output.substr(help.standard_output.find("--threshold"));
    std::smatch match;
    // The pattern wants one decimal, and its \s+ lets the help text wrap between the figure and
    // the words after it.
    ASSERT_TRUE(std::regex_search(threshold_help, match, std::regex("\\(([0-9]+\\.[0-9])\\s+at the default\\)")))
        << help.standard_output;
    const double levels = std::stod(match[1].str());
    constexpr uint32_t kGround = 100;
    struct Case {
        uint32_t height;
        bool caught;
    };
    // The figure is rounded both ways to get whole levels on either side of it. If the help said
    // 12.3, a spike of 13 would have to go and one of 12 would have to stay. The figure must have
    // a fraction, since a whole number would give both cases the same height.
    for (const Case c : {Case{static_cast<uint32_t>(std::ceil(levels)), true},
                         Case{static_cast<uint32_t>(std::floor(levels)), false}}) {
        TestClip clip(16, 12, Format420(), "F25:1 Ip");
        clip.AddFrame();
        FillLuma(clip, 0, kGround);
        // The spike stands in the middle of the 16 by 12 frame, away from the borders. The ground
        // of 100 leaves room for heights up to 155 in 8 bits.
        clip.SetLuma(0, 8, 6, kGround + c.height);
        TempDir dir;
        WriteFile(dir.Path("in.y4m"), clip.Bytes());
        const ProgramRun run = RunMedianFilter({"-q", dir.Path("in.y4m"), dir.Path("out.y4m")});
        ASSERT_EQ(run.exit_code, 0) << run.standard_error;
        const ParsedStream out = ParseStream(ReadFile(dir.Path("out.y4m")), clip.frame_bytes());
        ASSERT_TRUE(out.ok);
        // The output samples are put into a copy of the clip so that Luma can read them by
        // position. This relies on the output having the same format and size as the input.
        TestClip result = clip;
        result.SetFrameSamples(0, out.frames[0]);
        EXPECT_EQ(result.Luma(0, 8, 6), c.caught ? kGround : kGround + c.height) << "spike of " << c.height;
    }
}

}  // namespace
}  // namespace medianfilter::host::testing
