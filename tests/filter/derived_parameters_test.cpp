/*
 * Checks the arithmetic that turns raw slider and checkbox values into filter parameters, and the
 * zeroed state that precedes it. Each table row supplies five sliders and one checkbox value. The
 * test derives four parameters into a fresh state, then gets the two count limits from the sliders
 * alone, without any state.
 */
#include <gtest/gtest.h>

#include <array>

#include "filter/filter_state.h"

namespace medianfilter {
namespace {

struct DerivedCase {
    const char* name;
    std::array<int32_t, 5> sliders;
    // Passed as the last checkbox. Only the value 1 doubles the temporal threshold, so 2 acts like
    // 0: a first slider of 40 gives 3 * 40 = 120, or 240 with 1.
    int32_t window_3x3;
    int32_t median_threshold;
    int32_t pass_count;
    int32_t comb_level;
    int32_t temporal_threshold;
    int32_t comb_count_limit;
    int32_t bob_count_limit;
};

class DerivedParameters : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedParameters, FollowFromTheSettings) {
    const DerivedCase& c = GetParam();
    const std::array<int32_t, 5> checkboxes{1, 1, 0, 0, c.window_3x3};
    FilterState state{};
    ComputeDerivedParameters(state, c.sliders.data(), checkboxes.data());
    EXPECT_EQ(state.median_threshold, c.median_threshold);
    EXPECT_EQ(state.pass_count, c.pass_count);
    EXPECT_EQ(state.comb_level, c.comb_level);
    EXPECT_EQ(state.temporal_threshold, c.temporal_threshold);
    EXPECT_EQ(CombCountLimit(c.sliders.data()), c.comb_count_limit);
    EXPECT_EQ(BobCountLimit(c.sliders.data()), c.bob_count_limit);
}

// The last row shows that nothing is clamped: a first slider of -3 gives a median threshold of
// -30, and a third slider of 200 gives a comb level of 15 * 200 = 3000.
INSTANTIATE_TEST_SUITE_P(
    DefaultsAndExtremes, DerivedParameters,
    ::testing::Values(DerivedCase{"Defaults", {40, 1, 50, 50, 50}, 0, 400, 1, 750, 120, 500, 8500},
                      DerivedCase{"Defaults3x3", {40, 1, 50, 50, 50}, 1, 400, 1, 750, 240, 500, 8500},
                      DerivedCase{"CheckboxTwoIsOff", {40, 1, 50, 50, 50}, 2, 400, 1, 750, 120, 500, 8500},
                      DerivedCase{"Maximums", {100, 5, 100, 100, 100}, 0, 1000, 5, 1500, 300, 1000, 17000},
                      DerivedCase{"Maximums3x3", {100, 5, 100, 100, 100}, 1, 1000, 5, 1500, 600, 1000, 17000},
                      DerivedCase{"Minimums", {0, 1, 0, 0, 0}, 1, 0, 1, 0, 0, 0, 0},
                      DerivedCase{"UncheckedValuesAreUsedAsTheyCome", {-3, 9, 200, -1, 7}, 0, -30, 9, 3000, -9, -10,
                                  1190}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterState, StartsEmpty) {
    // Being constexpr, this also stops the build if the state can no longer be
    // constant-initialised.
    constexpr FilterState state{};
    EXPECT_EQ(state.median_threshold, 0);
    EXPECT_EQ(state.pass_count, 0);
    EXPECT_EQ(state.comb_level, 0);
    EXPECT_EQ(state.temporal_threshold, 0);
    EXPECT_FALSE(KernelsChosen(state));
}

}  // namespace
}  // namespace medianfilter
