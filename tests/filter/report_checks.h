#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "filter/frame_report.h"

namespace medianfilter::testing {

// Every field of two frames' reports, for tests that require two ways of
// filtering a frame to tell the same story.
inline void ExpectSameReport(const FrameReport& expected, const FrameReport& actual) {
    EXPECT_EQ(actual.judged, expected.judged);
    EXPECT_EQ(actual.comb_count, expected.comb_count);
    EXPECT_EQ(actual.bob_checked, expected.bob_checked);
    EXPECT_EQ(actual.bob_count, expected.bob_count);
    EXPECT_EQ(actual.interlaced, expected.interlaced);
    EXPECT_EQ(actual.field_mode, expected.field_mode);
    EXPECT_EQ(actual.display_shown, expected.display_shown);
    EXPECT_EQ(actual.passed_through, expected.passed_through);
    EXPECT_EQ(actual.passes_run, expected.passes_run);
    for (int32_t pass = 0; pass < FrameReport::kMaxReportedPasses; ++pass) {
        EXPECT_EQ(actual.replaced[pass], expected.replaced[pass]) << "pass " << pass;
    }
}

}  // namespace medianfilter::testing
