#include "host/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace medianfilter::host {
namespace {

ParseOutcome Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "medianfilter");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

ParseOutcome ParseWithStreams(std::vector<std::string> arguments) {
    arguments.push_back("in.y4m");
    arguments.push_back("out.y4m");
    return Parse(arguments);
}

TEST(Options, DefaultsAreTheSettingsTable) {
    const ParseOutcome outcome = ParseWithStreams({});
    ASSERT_TRUE(outcome.run) << outcome.message;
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
        const std::string range = std::to_string(slider.minimum) + ".." + std::to_string(slider.maximum);
        for (const int32_t value : {slider.minimum, slider.maximum}) {
            const ParseOutcome outcome = ParseWithStreams({option, std::to_string(value)});
            ASSERT_TRUE(outcome.run) << option << " " << value << ": " << outcome.message;
            EXPECT_EQ(outcome.options.settings.slider_values[i], value);
        }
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
        const std::string flag = std::string(on_by_default ? "--no-" : "--") + checkbox.key;
        const ParseOutcome outcome = ParseWithStreams({flag});
        ASSERT_TRUE(outcome.run) << flag << ": " << outcome.message;
        for (std::size_t j = 0; j < kCheckboxes.size(); ++j) {
            const int32_t expected = i == j ? (on_by_default ? kCheckboxOff : kCheckboxOn) : kCheckboxes[j].default_value;
            EXPECT_EQ(outcome.options.settings.checkbox_values[j], expected) << flag << " -> " << kCheckboxes[j].key;
        }
    }
}

TEST(Options, HelpGivesEveryOptionOneLineWithItsExplanation) {
    const ParseOutcome outcome = Parse({"--help"});
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exit_code, 0);
    auto line_with = [&](const std::string& option) {
        std::istringstream lines(outcome.message);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find(option + " ");
            if (at != std::string::npos && at > 0 && (line[at - 1] == ' ' || line[at - 1] == ',')) {
                return line;
            }
        }
        return std::string();
    };
    for (const SliderSetting& slider : kSliders) {
        const std::string line = line_with(std::string("--") + slider.key);
        EXPECT_NE(line.find(slider.help), std::string::npos) << slider.key << ": " << line;
        EXPECT_NE(line.find(std::to_string(slider.minimum) + ".." + std::to_string(slider.maximum)), std::string::npos);
    }
    for (const CheckboxSetting& checkbox : kCheckboxes) {
        const bool on_by_default = checkbox.default_value == kCheckboxOn;
        const std::string line = line_with(std::string(on_by_default ? "--no-" : "--") + checkbox.key);
        EXPECT_NE(line.find(checkbox.help), std::string::npos) << checkbox.key << ": " << line;
    }
    for (const char* option : {"--stats", "--snapshot", "--quiet", "--demo"}) {
        EXPECT_GT(line_with(option).size(), 40u) << option;
    }
}

TEST(Options, SnapshotsRepeatAndLeaveThePositionalArgumentsAlone) {
    const ParseOutcome outcome = Parse({"--snapshot", "3:a.png", "--snapshot", "0:dir/b:c.png", "in", "out"});
    ASSERT_TRUE(outcome.run) << outcome.message;
    ASSERT_EQ(outcome.options.snapshots.size(), 2u);
    EXPECT_EQ(outcome.options.snapshots[0].frame_index, 3);
    EXPECT_EQ(outcome.options.snapshots[0].path, "a.png");
    EXPECT_EQ(outcome.options.snapshots[1].frame_index, 0);
    EXPECT_EQ(outcome.options.snapshots[1].path, "dir/b:c.png");
    EXPECT_EQ(outcome.options.input_path, "in");
    EXPECT_EQ(outcome.options.output_path, "out");
}

TEST(Options, RefusesMalformedOrIncompleteCommandLines) {
    const std::vector<std::vector<std::string>> refused = {
        {"--snapshot", "a.png", "in", "out"},  {"--snapshot", "-1:a.png", "in", "out"},
        {"--snapshot", "3:", "in", "out"},     {"--snapshot", "99999999999:a.png", "in", "out"},
        {"in"},                                {},
        {"--demo", "dir", "in", "out"},        {"--frobnicate", "in", "out"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const ParseOutcome outcome = Parse(arguments);
        EXPECT_FALSE(outcome.run) << ::testing::PrintToString(arguments);
        EXPECT_NE(outcome.exit_code, 0);
        EXPECT_FALSE(outcome.message.empty());
    }
}

TEST(Options, DemoNeedsNoStreams) {
    const ParseOutcome outcome = Parse({"--demo", "somewhere", "--threshold", "30"});
    ASSERT_TRUE(outcome.run) << outcome.message;
    EXPECT_EQ(outcome.options.demo_directory, "somewhere");
    EXPECT_EQ(outcome.options.settings.slider_values[kSliderThreshold], 30);
}

}  // namespace
}  // namespace medianfilter::host
