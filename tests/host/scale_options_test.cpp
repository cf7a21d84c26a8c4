// The options of speed and scale: threads, instruction set, segments.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/options.h"

namespace medianfilter::host {
namespace {

// Wraps the options under test between the program's name and two stream names, so a case lists
// only what it is about: {"--cpu", "avx2"} is parsed as medianfilter --cpu avx2 in.y4m out.y4m.
ParseOutcome ParseWithStreams(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "medianfilter");
    arguments.insert(arguments.end(), {"in.y4m", "out.y4m"});
    std::vector<const char*> argv;
    // The pointers are taken only after both insertions, since growing the vector may move its
    // strings and leave earlier pointers dangling.
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ScaleOptions, TakeWhatTheyAreGiven) {
    const ParseOutcome outcome = ParseWithStreams({"--threads", "3", "--cpu", "sse2", "--frames", "25:100"});
    ASSERT_TRUE(outcome.run) << outcome.message;
    EXPECT_EQ(outcome.options.threads, 3);
    EXPECT_EQ(outcome.options.cpu_cap, CpuLevel::kSse2);
    // The value splits at the colon into a start and a length, not an end: 25:100 means frames 25
    // to 124.
    EXPECT_EQ(outcome.options.frames.first, 25);
    EXPECT_EQ(outcome.options.frames.count, 100);
}

TEST(ScaleOptions, DefaultToEveryCoreTheWholeInputAndTheEnvironmentsCap) {
    ::setenv(kCpuCapVariable, "scalar", 1);
    // The variable is cleared before the first assertion, because a failing ASSERT_TRUE returns at
    // once and would leave the cap set for later tests in the same process.
    const ParseOutcome capped = ParseWithStreams({});
    ::unsetenv(kCpuCapVariable);
    ASSERT_TRUE(capped.run) << capped.message;
    EXPECT_EQ(capped.options.cpu_cap, CpuLevel::kScalar);
    // 0 can only mean that no number was given, as an explicit --threads 0 is refused below.
    EXPECT_EQ(capped.options.threads, 0);
    EXPECT_TRUE(capped.options.frames.Whole());
    const ParseOutcome uncapped = ParseWithStreams({});
    EXPECT_EQ(uncapped.options.cpu_cap, CpuLevel::kAvx2);
    // The option overrides the environment.
    ::setenv(kCpuCapVariable, "scalar", 1);
    // avx2 is also the default, so what this proves is that the variable's scalar does not win.
    const ParseOutcome overridden = ParseWithStreams({"--cpu", "avx2"});
    ::unsetenv(kCpuCapVariable);
    EXPECT_EQ(overridden.options.cpu_cap, CpuLevel::kAvx2);
}

struct Refused {
    std::vector<std::string> arguments;
    const char* message_part;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refused;
// a failing case then shows its command line instead of raw bytes.
void PrintTo(const Refused& refused, std::ostream* out) {
    for (const std::string& argument : refused.arguments) {
        *out << argument << " ";
    }
}

class RefusedScaleOption : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedScaleOption, IsAUsageErrorNamingTheOption) {
    const ParseOutcome outcome = ParseWithStreams(GetParam().arguments);
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_NE(outcome.message.find(GetParam().message_part), std::string::npos) << outcome.message;
}

// The two snapshot cases sit on either side of the range: 10:5 covers frames 10 to 14, so 9 is the
// last frame before it and 15 the first after it.
INSTANTIATE_TEST_SUITE_P(Each, RefusedScaleOption,
                         ::testing::Values(Refused{{"--threads", "0"}, "--threads"},
                                           Refused{{"--threads", "many"}, "--threads"},
                                           Refused{{"--cpu", "avx512"}, "--cpu takes scalar, sse2 or avx2"},
                                           Refused{{"--frames", "10"}, "--frames takes FIRST:COUNT"},
                                           Refused{{"--frames", "10:0"}, "--frames takes FIRST:COUNT"},
                                           Refused{{"--frames", "-1:5"}, "--frames takes FIRST:COUNT"},
                                           Refused{{"--frames", "3:x"}, "--frames takes FIRST:COUNT"},
                                           Refused{{"--frames", "10:5", "--snapshot", "15:a.png"},
                                                   "--snapshot of frame 15 lies outside --frames 10:5"},
                                           Refused{{"--frames", "10:5", "--snapshot", "9:a.png"},
                                                   "--snapshot of frame 9 lies outside"}));

TEST(ScaleOptions, TheDemoTakesNoSegment) {
    // Written out in full, because ParseWithStreams would append two stream names to a command
    // line that names a directory instead.
    const char* argv[] = {"medianfilter", "--demo", "dir", "--frames", "0:5"};
    const ParseOutcome outcome = ParseCommandLine(5, argv);
    EXPECT_FALSE(outcome.run);
    EXPECT_NE(outcome.message.find("--demo filters its whole clip"), std::string::npos) << outcome.message;
}

TEST(ScaleOptions, HelpStatesTheFramesHeldPerThreadAndTheFormats) {
    const char* argv[] = {"medianfilter", "--help"};
    const ParseOutcome outcome = ParseCommandLine(2, argv);
    std::string flowing;  // the help with its line breaks and indents as single spaces
    for (const char c : outcome.message) {
        const bool space = c == ' ' || c == '\n';
        // A run of blanks adds one space, so "per", a line break, an indent and "thread" become
        // "per thread" and the phrases are found wherever the help wraps.
        if (!space || flowing.empty() || flowing.back() != ' ') {
            flowing += space ? ' ' : c;
        }
    }
    EXPECT_NE(flowing.find("at most 2 frames per thread"), std::string::npos) << outcome.message;
    // The punctuation pins the end of each name: "Cmono," is not satisfied by "Cmono16.".
    for (const char* format : {"C411,", "C444alpha,", "Cmono,", "C422p12,", "Cmono16."}) {
        EXPECT_NE(flowing.find(format), std::string::npos) << format;
    }
}

}  // namespace
}  // namespace medianfilter::host
