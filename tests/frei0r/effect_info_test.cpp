// The plug-in as a frei0r host sees it before any frame: its description,
// its parameters and what their values become.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/frei0r/loaded_effect.h"

namespace frei0r_test {
namespace {

// Holds the loaded plug-in but no instance, since the descriptions must be available before one is
// constructed. Tests that need parameter values build their own.
class EffectInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(effect_.error(), "") << MEDIANFILTER_FREI0R_PATH; }

    LoadedEffect effect_{MEDIANFILTER_FREI0R_PATH};
};

TEST_F(EffectInfoTest, DescribesAnRgbaFilterWithNineParameters) {
    // Zeroed first, so the null checks below fail if the plug-in leaves a field unset.
    f0r_plugin_info_t info{};
    effect_.get_plugin_info(&info);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    EXPECT_EQ(info.num_params, 9);
    ASSERT_NE(info.name, nullptr);
    EXPECT_STREQ(info.name, "Median filter");
    ASSERT_NE(info.author, nullptr);
    EXPECT_GT(std::strlen(info.author), 0u);
    ASSERT_NE(info.explanation, nullptr);
    EXPECT_NE(std::string(info.explanation).find("impulse"), std::string::npos);
}

// The position in the table below is the parameter's index, so the order of the rows is part of
// what is tested.
struct ExpectedParameter {
    const char* name;
    int type;
    double default_value;
    const char* mapping;  // what the explanation must say about the values
};

// The parameters a host sees, in their order. The temporal gate is absent:
// frei0r never hands over the neighbouring frames it compares with.
constexpr ExpectedParameter kExpectedParameters[] = {
    {"threshold", F0R_PARAM_DOUBLE, 0.4, "0..1 maps to 0..100 in whole steps, default 0.4"},
    {"passes", F0R_PARAM_DOUBLE, 0.0, "0..1 maps to 1..5 in whole steps, default 0"},
    {"inter-level", F0R_PARAM_DOUBLE, 0.5, "0..1 maps to 0..100 in whole steps, default 0.5"},
    {"inter-count", F0R_PARAM_DOUBLE, 0.5, "0..1 maps to 0..100 in whole steps, default 0.5"},
    {"inter-count2", F0R_PARAM_DOUBLE, 0.5, "0..1 maps to 0..100 in whole steps, default 0.5"},
    {"interlace", F0R_PARAM_BOOL, 1.0, "default on"},
    {"two-pass", F0R_PARAM_BOOL, 1.0, "default on"},
    {"show-judgement", F0R_PARAM_BOOL, 0.0, "default off"},
    {"window-3x3", F0R_PARAM_BOOL, 0.0, "default off"},
};

TEST_F(EffectInfoTest, EveryParameterHasItsNameTypeExplanationAndDefault) {
    EffectHandle instance(effect_, 16, 16);
    ASSERT_TRUE(instance.constructed());
    for (int index = 0; index < static_cast<int>(std::size(kExpectedParameters)); ++index) {
        const ExpectedParameter& expected = kExpectedParameters[index];
        SCOPED_TRACE(expected.name);
        f0r_param_info_t info{};
        effect_.get_param_info(&info, index);
        ASSERT_NE(info.name, nullptr);
        EXPECT_STREQ(info.name, expected.name);
        EXPECT_EQ(info.type, expected.type);
        ASSERT_NE(info.explanation, nullptr);
        // Looks for the mapping as a part of the explanation, so the wording around it may change
        // freely.
        EXPECT_NE(std::string(info.explanation).find(expected.mapping), std::string::npos) << info.explanation;
        // Nothing has been set on this instance yet, so the value read back is the default.
        EXPECT_DOUBLE_EQ(instance.Get(index), expected.default_value);
    }
}

TEST_F(EffectInfoTest, ParameterIndicesBeyondTheTableTouchNothing) {
    EffectHandle instance(effect_, 16, 16);
    ASSERT_TRUE(instance.constructed());
    // Just below the first index, just past the last of the nine, and far beyond.
    for (const int index : {-1, 9, 1000}) {
        SCOPED_TRACE(index);
        // Recognisable marker values; if the plug-in wrote anything for a bad index, the name or
        // type would change.
        f0r_param_info_t info{"untouched", -7, nullptr};
        effect_.get_param_info(&info, index);
        EXPECT_STREQ(info.name, "untouched");
        EXPECT_EQ(info.type, -7);
        instance.Set(index, 1.0);
        EXPECT_EQ(instance.Get(index), EffectHandle::kUnanswered);
    }
    // The stray values must not have landed in a neighbouring parameter either, so all nine
    // defaults are read again.
    for (int index = 0; index < static_cast<int>(std::size(kExpectedParameters)); ++index) {
        EXPECT_DOUBLE_EQ(instance.Get(index), kExpectedParameters[index].default_value) << index;
    }
}

// The value is on frei0r's 0..1 scale, while the expected setting is in the slider's own whole
// steps.
struct SliderCase {
    int parameter;
    double value;
    int expected_setting;
};

// frei0r's 0..1 on each slider's whole-number range: both ends, beyond both
// ends, and rounding to the nearest step.
constexpr SliderCase kSliderCases[] = {
    {0, 0.0, 0},    {0, 1.0, 100},  {0, -0.3, 0},   {0, 7.5, 100},  {0, 0.404, 40}, {0, 0.406, 41},
    {1, 0.0, 1},    {1, 1.0, 5},    {1, -1.0, 1},   {1, 1.01, 5},   {1, 0.1, 1},    {1, 0.13, 2},
    {1, 0.5, 3},    {2, 0.0, 0},    {2, 1.0, 100},  {2, 0.999, 100}, {3, 0.0, 0},   {3, 1.0, 100},
    {3, 0.004, 0},  {4, 0.0, 0},    {4, 1.0, 100},  {4, 0.996, 100}, {4, 0.994, 99},
};
// Both tables are indexed by parameter and cover the five sliders, 0 to 4; the parameters from 5
// on are booleans and have no entry.
constexpr int kSliderMinimum[] = {0, 1, 0, 0, 0};
constexpr int kSliderMaximum[] = {100, 5, 100, 100, 100};

TEST_F(EffectInfoTest, SliderValuesComeBackAsTheWholeStepTheyWereRoundedTo) {
    EffectHandle instance(effect_, 16, 16);
    ASSERT_TRUE(instance.constructed());
    for (const SliderCase& slider : kSliderCases) {
        SCOPED_TRACE(::testing::Message() << "parameter " << slider.parameter << " set to " << slider.value);
        instance.Set(slider.parameter, slider.value);
        // Kept as a double so the division below is not cut to an integer. For passes set to 0.13,
        // 1 + 0.13 * 4 is 1.52, which rounds to 2 and comes back as (2 - 1) / 4 = 0.25. For 0.1
        // the result is 1.4, which rounds to 1 and comes back as 0.
        const double span = kSliderMaximum[slider.parameter] - kSliderMinimum[slider.parameter];
        EXPECT_DOUBLE_EQ(instance.Get(slider.parameter),
                         (slider.expected_setting - kSliderMinimum[slider.parameter]) / span);
    }
}

struct BooleanCase {
    double value;
    double expected;
};

// The pair 0.49 and 0.5 pins the switching point; -2.0 and 3.0 show that values outside the range
// come back as plain 0 or 1.
constexpr BooleanCase kBooleanCases[] = {
    {0.0, 0.0}, {1.0, 1.0}, {0.49, 0.0}, {0.5, 1.0}, {-2.0, 0.0}, {3.0, 1.0},
};

TEST_F(EffectInfoTest, BooleansAreOnFromOneHalfUp) {
    EffectHandle instance(effect_, 16, 16);
    ASSERT_TRUE(instance.constructed());
    // Parameters 5 to 8 are the four booleans at the end of the table.
    for (int parameter = 5; parameter < 9; ++parameter) {
        for (const BooleanCase& boolean : kBooleanCases) {
            SCOPED_TRACE(::testing::Message() << "parameter " << parameter << " set to " << boolean.value);
            instance.Set(parameter, boolean.value);
            EXPECT_EQ(instance.Get(parameter), boolean.expected);
        }
    }
}

TEST_F(EffectInfoTest, NotANumberKeepsTheValueBefore) {
    EffectHandle instance(effect_, 16, 16);
    ASSERT_TRUE(instance.constructed());
    // Both 0.7 and the 1.0 below differ from the defaults of 0.4 and 0, so falling back to the
    // default on a NaN would be caught as well as storing it.
    instance.Set(0, 0.7);
    instance.Set(0, std::nan(""));
    EXPECT_DOUBLE_EQ(instance.Get(0), 0.7);
    instance.Set(7, 1.0);
    instance.Set(7, std::nan(""));
    EXPECT_EQ(instance.Get(7), 1.0);
}

TEST_F(EffectInfoTest, EachInstanceKeepsItsOwnValues) {
    EffectHandle first(effect_, 16, 16);
    EffectHandle second(effect_, 32, 8);
    ASSERT_TRUE(first.constructed());
    ASSERT_TRUE(second.constructed());
    first.Set(0, 1.0);
    first.Set(5, 0.0);
    EXPECT_DOUBLE_EQ(second.Get(0), 0.4);
    EXPECT_EQ(second.Get(5), 1.0);
    // Built after the first instance was changed, so it would show if those changes had reached
    // the shared defaults.
    EffectHandle third(effect_, 16, 16);
    EXPECT_DOUBLE_EQ(third.Get(0), 0.4);
}

// frei0r's way of saying no is a null instance; the host then leaves the
// effect out instead of crashing in it.
TEST_F(EffectInfoTest, FramesWithoutPixelsOrBeyondAnyMemoryGetNoInstance) {
    // The largest value a signed 32-bit side can hold.
    constexpr unsigned int kLargestSide = 0x7fffffffu;
    EXPECT_EQ(effect_.construct(0, 16), nullptr);
    EXPECT_EQ(effect_.construct(16, 0), nullptr);
    // Each side is representable on its own, but together they make about 4.6e18 pixels.
    EXPECT_EQ(effect_.construct(kLargestSide, kLargestSide), nullptr);
    // One more no longer fits a signed 32-bit integer, and 0xffffffff below would turn into -1 in
    // one. Both must be refused although the other side is an ordinary 16.
    EXPECT_EQ(effect_.construct(kLargestSide + 1u, 16), nullptr);
    EXPECT_EQ(effect_.construct(16, 0xffffffffu), nullptr);
}

}  // namespace
}  // namespace frei0r_test
