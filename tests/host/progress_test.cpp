#include "host/progress.h"

#include <gtest/gtest.h>

namespace medianfilter::host {
namespace {

TEST(Progress, WithAKnownLengthShowsTheTotalAndTheTimeLeft) {
    EXPECT_EQ(FormatProgress(120, 300, 4.0), "120/300 frames  30.0 fps  0:06 left");
    EXPECT_EQ(FormatProgress(10, 4000, 1.0), "10/4000 frames  10.0 fps  6:39 left");
}

TEST(Progress, WithoutALengthShowsNoTotalAndNoTimeLeft) {
    EXPECT_EQ(FormatProgress(120, std::nullopt, 4.0), "120 frames  30.0 fps");
}

TEST(Progress, ALengthThatProvedTooShortIsDropped) {
    // A file's length is estimated from plain frame headers; frames with
    // parameters make the estimate short.
    EXPECT_EQ(FormatProgress(12, 10, 1.0), "12 frames  12.0 fps");
}

TEST(Progress, BeforeAnyTimeHasPassedShowsOnlyTheCount) {
    EXPECT_EQ(FormatProgress(0, 10, 0.0), "0/10 frames");
}

}  // namespace
}  // namespace medianfilter::host
