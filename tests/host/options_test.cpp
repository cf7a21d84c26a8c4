/*
 * Checks the command line parser without running the filter. Parse builds an argument array and
 * hands it to ParseCommandLine, and ParseWithStreams adds an input and an output path for tests
 * that are only about options. The outcome says whether to run, with which options, and otherwise
 * which message and exit code to end with. The tests of defaults, ranges, flags and help loop over
 * the kSliders and kCheckboxes tables, so a new entry there is covered without a new test. HelpOf
 * cuts the text of one option out of the help for the tests that read it.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace medianfilter::host {
namespace {

ParseOutcome Parse(std::vector<std::string> arguments) {
    // The program name takes the place of argv[0], so the arguments under test start at index 1.
    arguments.insert(arguments.begin(), "medianfilter");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        // The pointers borrow from the strings, so the vector must be complete before this loop
        // and unchanged until the parser returns.
        argv.push_back(argument.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

ParseOutcome ParseWithStreams(std::vector<std::string> arguments) {
    // The paths go last. An option that lacks its value would therefore take in.y4m as that value,
    // so tests of missing values call Parse directly.
    arguments.push_back("in.y4m");
    arguments.push_back("out.y4m");
    return Parse(arguments);
}

TEST(Options, DefaultsAreTheSettingsTable) {
    const ParseOutcome outcome = ParseWithStreams({});
    ASSERT_TRUE(outcome.run) << outcome.message;
    // Values and table share their index: slider_values[i] belongs to kSliders[i], and the
    // checkboxes are paired the same way.
    for (std::size_t i = 0; i < kSliders.size(); ++i) {
        EXPECT_EQ(outcome.options.settings.slider_values[i], kSliders[i].default_value) << kSliders[i].key;
    }
    for (std::size_t i = 0; i < kCheckboxes.size(); ++i) {
        EXPECT_EQ(outcome.options.settings.checkbox_values[i], kCheckboxes[i].default_value) << kCheckboxes[i].key;
    }
    EXPECT_EQ(outcome.options.input_path, "in.y4m");
    EXPECT_EQ(outcome.options.output_path, "out.y4m");
}

TEST(Options, EverySliderTakesItsEndsAndRefusesBeyondThemNamingTheRange) {
    for (std::size_t i = 0; i < kSliders.size(); ++i) {
        const SliderSetting& slider = kSliders[i];
        const std::string option = std::string("--") + slider.key;
        // The range is spelled as the messages must show it, with two dots between the smallest
        // and the largest value.
        const std::string range = std::to_string(slider.minimum) + ".." + std::to_string(slider.maximum);
        for (const int32_t value : {slider.minimum, slider.maximum}) {
            const ParseOutcome outcome = ParseWithStreams({option, std::to_string(value)});
            ASSERT_TRUE(outcome.run) << option << " " << value << ": " << outcome.message;
            EXPECT_EQ(outcome.options.settings.slider_values[i], value);
        }
        // One step outside either end, a word, and a number of fourteen digits that does not fit
        // 32 bits. All of them must be refused with a message that names the option and its range.
        for (const std::string& value : {std::to_string(slider.minimum - 1), std::to_string(slider.maximum + 1),
                                         std::string("ten"), std::string("99999999999999")}) {
            const ParseOutcome outcome = ParseWithStreams({option, value});
            EXPECT_FALSE(outcome.run) << option << " " << value;
            EXPECT_NE(outcome.exit_code, 0);
            EXPECT_NE(outcome.message.find(option), std::string::npos) << outcome.message;
            EXPECT_NE(outcome.message.find(range), std::string::npos) << outcome.message;
        }
    }
}

TEST(Options, EachCheckboxFlagTurnsItsDefaultAroundAndNoOther) {
    for (std::size_t i = 0; i < kCheckboxes.size(); ++i) {
        const CheckboxSetting& checkbox = kCheckboxes[i];
        const bool on_by_default = checkbox.default_value == kCheckboxOn;
        // A checkbox that is on by default is reached only through its "--no-" form here, and one
        // that is off through its plain name.
        const std::string flag = std::string(on_by_default ? "--no-" : "--") + checkbox.key;
        const ParseOutcome outcome = ParseWithStreams({flag});
        ASSERT_TRUE(outcome.run) << flag << ": " << outcome.message;
        for (std::size_t j = 0; j < kCheckboxes.size(); ++j) {
            // Every checkbox is compared, not just the one that was switched, so a flag that also
            // touches a neighbour in the table fails.
            const int32_t expected = i == j ? (on_by_default ? kCheckboxOff : kCheckboxOn) : kCheckboxes[j].default_value;
            EXPECT_EQ(outcome.options.settings.checkbox_values[j], expected) << flag << " -> " << kCheckboxes[j].key;
        }
    }
}

// The help of one option: its line and the lines that continue it, joined
// by spaces as they read.
std::string HelpOf(const std::string& help, const std::string& option) {
    std::istringstream lines(help);
    std::string block;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        // The indentation decides what a line is: an option starts in column 2, and deeper lines
        // continue the one above. A blank line gives npos and so ends a block.
        const std::size_t first = line.find_first_not_of(' ');
        const bool continuation = first != std::string::npos && first > 2;
        if (inside && continuation) {
            block += " " + line.substr(first);
            continue;
        }
        // Reached by each line that does not continue the wanted block. The search goes on to the
        // end, so a later match replaces an earlier one, and an option that is not found yields an
        // empty string.
        inside = false;
        // The space after the name keeps "--window" from matching "--window-3x3".
        const std::size_t at = line.find(option + " ");
        // Two leading spaces put any match at position 2 or later, so line[at - 1] exists. A comma
        // is accepted before the name as well as a space.
        if (first == 2 && at != std::string::npos && (line[at - 1] == ' ' || line[at - 1] == ',')) {
            inside = true;
            block = line;
        }
    }
    return block;
}

TEST(Options, HelpGivesEveryOptionItsExplanationInLinesThatFitTheTerminal) {
    const ParseOutcome outcome = Parse({"--help"});
    // A request for help is no error: nothing is to be run, yet the exit code is 0.
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exit_code, 0);
    for (const SliderSetting& slider : kSliders) {
        const std::string help = HelpOf(outcome.message, std::string("--") + slider.key);
        // The text from the table has to appear unbroken once HelpOf has joined the wrapped lines.
        EXPECT_NE(help.find(slider.help), std::string::npos) << slider.key << ": " << help;
        EXPECT_NE(help.find(std::to_string(slider.minimum) + ".." + std::to_string(slider.maximum)), std::string::npos);
    }
    for (const CheckboxSetting& checkbox : kCheckboxes) {
        const bool on_by_default = checkbox.default_value == kCheckboxOn;
        const std::string help = HelpOf(outcome.message, std::string(on_by_default ? "--no-" : "--") + checkbox.key);
        // The help lists the flag that changes the default, so a checkbox that is on by default
        // needs off_help, which describes the state without it.
        const char* wanted = on_by_default ? checkbox.off_help : checkbox.help;
        // Must stop the test on null, because find would read through the pointer.
        ASSERT_NE(wanted, nullptr) << checkbox.key;
        EXPECT_NE(help.find(wanted), std::string::npos) << checkbox.key << ": " << help;
        EXPECT_EQ(help.find("do not"), std::string::npos) << checkbox.key << ": " << help;
    }
    for (const char* option : {"--stats", "--snapshot", "--quiet", "--demo", "--interlace", "--no-overwrite",
                               "--version"}) {
        // The 40 characters include the indentation and the name, so an option listed with hardly
        // any explanation falls short.
        EXPECT_GT(HelpOf(outcome.message, option).size(), 40u) << option;
    }
    std::istringstream lines(outcome.message);
    for (std::string line; std::getline(lines, line);) {
        // Measured on the raw lines rather than on the joined text of HelpOf, since the wrapping
        // is what is being tested.
        EXPECT_LE(line.size(), 100u) << line;
    }
}

TEST(Options, HelpStatesTheThresholdInEightBitLevelsAndListsLimitsAndExitCodes) {
    const std::string help = Parse({"--help"}).message;
    // The default threshold of 40 makes the filter's limit 400 on its scale,
    // where 8-bit luma 16..235 spans 0..4096: a spike's second difference is
    // twice its height, so 200 / 4096 * 219 = 10.7 levels.
    EXPECT_NE(HelpOf(help, "--threshold").find("10.7"), std::string::npos) << HelpOf(help, "--threshold");
    EXPECT_NE(HelpOf(help, "--threshold").find("8-bit luma levels"), std::string::npos);
    // These pieces are searched in the whole help and must appear letter for letter, so a change
    // of its wording has to be followed here.
    for (const char* part : {"8192x4320", "Exit status: 0", "1 it failed", "2 the command line", "--window-3x3",
                             "36.8 dB", "38.0 dB", "51.1 dB", "44.2 dB", "removegrain=4"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

TEST(Options, StreamsDefaultToStandardInputAndOutput) {
    struct Case {
        std::vector<std::string> arguments;
        const char* input;
        const char* output;
    };
    // A single path is the input, and the output stays on standard output. To name only the
    // output, the input must be given as "-".
    for (const Case& c :
         {Case{{}, "-", "-"}, Case{{"in.y4m"}, "in.y4m", "-"}, Case{{"-", "out.y4m"}, "-", "out.y4m"}}) {
        const ParseOutcome outcome = Parse(c.arguments);
        ASSERT_TRUE(outcome.run) << outcome.message;
        EXPECT_EQ(outcome.options.input_path, c.input);
        EXPECT_EQ(outcome.options.output_path, c.output);
    }
}

TEST(Options, InterlaceModesAndTheShortFormOfNever) {
    struct Case {
        std::vector<std::string> arguments;
        InterlaceMode mode;
    };
    // The last case says never twice and is accepted; --no-interlace together with always
    // contradicts itself and is refused in RefusesMalformedOrIncompleteCommandLines.
    for (const Case& c : {Case{{}, InterlaceMode::kDetect}, Case{{"--interlace", "detect"}, InterlaceMode::kDetect},
                          Case{{"--interlace", "always"}, InterlaceMode::kAlways},
                          Case{{"--interlace", "never"}, InterlaceMode::kNever},
                          Case{{"--interlace", "header"}, InterlaceMode::kHeader},
                          Case{{"--no-interlace"}, InterlaceMode::kNever},
                          Case{{"--no-interlace", "--interlace", "never"}, InterlaceMode::kNever}}) {
        const ParseOutcome outcome = ParseWithStreams(c.arguments);
        ASSERT_TRUE(outcome.run) << ::testing::PrintToString(c.arguments) << outcome.message;
        EXPECT_EQ(outcome.options.interlace, c.mode) << ::testing::PrintToString(c.arguments);
    }
}

TEST(Options, VersionIsTheProjectVersion) {
    const ParseOutcome outcome = Parse({"--version"});
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exit_code, 0);
    // The message is compared whole, with its line end, so no further text may be printed around
    // the version.
    EXPECT_EQ(outcome.message, std::string("medianfilter ") + MEDIANFILTER_PROJECT_VERSION + "\n");
}

TEST(Options, SnapshotsRepeatAndLeaveThePositionalArgumentsAlone) {
    // Only the first colon separates the frame from the path: "0:dir/b:c.png" is frame 0 and the
    // path "dir/b:c.png". The snapshots keep the order in which they were given.
    const ParseOutcome outcome = Parse({"--snapshot", "3:a.png", "--snapshot", "0:dir/b:c.png", "in", "out"});
    ASSERT_TRUE(outcome.run) << outcome.message;
    ASSERT_EQ(outcome.options.snapshots.size(), 2u);
    EXPECT_EQ(outcome.options.snapshots[0].frame_index, 3);
    EXPECT_EQ(outcome.options.snapshots[0].path, "a.png");
    EXPECT_EQ(outcome.options.snapshots[1].frame_index, 0);
    EXPECT_EQ(outcome.options.snapshots[1].path, "dir/b:c.png");
    // The ending is recognised in capitals too.
    EXPECT_TRUE(Parse({"--snapshot", "1:UPPER.PNG"}).run);
    EXPECT_EQ(outcome.options.input_path, "in");
    EXPECT_EQ(outcome.options.output_path, "out");
}

TEST(Options, RefusesMalformedOrIncompleteCommandLines) {
    // Among the snapshots are a missing, a negative and a huge frame number, an empty path, a
    // wrong ending and a name that is only an ending. In "--interlace in out" the word "in" is
    // taken as the mode. The last two lines send the statistics and the video to standard output
    // together, once by "-" and once by the default.
    const std::vector<std::vector<std::string>> refused = {
        {"--snapshot", "a.png", "in", "out"},  {"--snapshot", "-1:a.png", "in", "out"},
        {"--snapshot", "3:", "in", "out"},     {"--snapshot", "99999999999:a.png", "in", "out"},
        {"--snapshot", "3:a.jpg", "in", "out"}, {"--snapshot", "3:.png", "in", "out"},
        {"--demo", "dir", "in", "out"},        {"--frobnicate", "in", "out"},
        {"--interlace", "sometimes", "in", "out"}, {"--interlace", "in", "out"},
        {"--no-interlace", "--interlace", "always", "in", "out"},
        {"--stats", "-", "in", "-"},           {"--stats", "-", "in"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const ParseOutcome outcome = Parse(arguments);
        EXPECT_FALSE(outcome.run) << ::testing::PrintToString(arguments);
        // Exactly 2, the status that the help gives for a bad command line.
        EXPECT_EQ(outcome.exit_code, 2);
        EXPECT_FALSE(outcome.message.empty());
    }
}

TEST(Options, DemoNeedsNoStreams) {
    // The other options still count without streams: the threshold given after the directory must
    // reach the settings.
    const ParseOutcome outcome = Parse({"--demo", "somewhere", "--threshold", "30"});
    ASSERT_TRUE(outcome.run) << outcome.message;
    EXPECT_EQ(outcome.options.demo_directory, "somewhere");
    EXPECT_EQ(outcome.options.settings.slider_values[kSliderThreshold], 30);
}

}  // namespace
}  // namespace medianfilter::host
