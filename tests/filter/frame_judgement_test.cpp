/*
 * Runs whole frames through the filter and checks which mode the interlace judgement picks, by
 * comparing the output with reference passes run in a known mode. The input is a bar displaced
 * between the two fields, usually with a small spike that the two modes treat differently. The
 * tests also cover the judgement display, which takes the place of the passes, and which of the
 * two host buffers ends up holding the result. Pass count changes are followed by an update, while
 * count limits and the display checkbox are changed without one.
 */
#include <gtest/gtest.h>

#include "filter/interlace_judgement.h"
#include "tests/filter/pass_fixture.h"
#include "tests/filter/recording_host.h"
#include "tests/filter/woven_frames.h"

namespace medianfilter::testing {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 40;
constexpr int32_t kBarLeft = 20;
constexpr int32_t kBarWidth = 10;
// The fields cover columns 20 to 29 and 28 to 37, so 8 columns comb on each side. A motion of 7
// would give 14 * 34 = 476 and stay under the limit.
constexpr int32_t kFieldMotion = 8;  // 16 comb columns of 34 counted rows: 544 > 500

// A two-row spike: kept by a progressive pass, removed in field mode.
TestImage WithSpike(TestImage frame) {
    // Column 10 lies left of the bar, and the two rows belong to opposite fields, so within its
    // own field each is a lone impulse.
    frame.SetLuma(10, 20, 1500);
    frame.SetLuma(10, 21, 1500);
    return frame;
}

class FrameJudgement : public ::testing::Test {
protected:
    void SetUp() override {
        // Initialisation comes first, then the update, so that each test starts with parameters
        // derived from the host's initial settings.
        plugin::FilterInit(nullptr);
        host.Update();
    }
    void TearDown() override { plugin::FilterExit(nullptr); }

    RecordingHost host;
};

TEST_F(FrameJudgement, WovenFrameIsFilteredByFieldAndProgressiveFrameIsNot) {
    struct Case {
        int32_t motion;
        Mode expected_mode;
    };
    for (const Case c : {Case{kFieldMotion, Mode::kField}, Case{0, Mode::kProgressive}}) {
        // The host outlives the loop round, so old calls would spoil the exact comparison below.
        host.calls.clear();
        const TestImage frame = WithSpike(MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, c.motion));
        PassFixture reference;
        const TestImage expected = reference.Run(frame, c.expected_mode);
        const TestImage other_mode =
            reference.Run(frame, c.expected_mode == Mode::kField ? Mode::kProgressive : Mode::kField);
        // If both modes gave the same picture, the comparison below would pass whichever mode the
        // filter chose.
        ASSERT_FALSE(DifferingPixels(expected, other_mode).empty());

        const FrameResult result = host.Run(0, frame);

        EXPECT_TRUE(result.exchanged);
        EXPECT_TRUE(DifferingPixels(result.result(), expected).empty()) << "motion " << c.motion;
        // The input must survive untouched in the buffer that does not hold the result.
        EXPECT_TRUE(DifferingPixels(result.other(), frame).empty());
        EXPECT_EQ(host.calls, std::vector<ServiceCall>{WritingOutputCall(host.edit_handle())});
    }
}

TEST_F(FrameJudgement, CountLimitsFollowTheCurrentSlidersWithoutUpdate) {
    const TestImage frame = WithSpike(MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, kFieldMotion));
    PassFixture reference;
    struct Case {
        int32_t inter_count;
        int32_t inter_count2;
        Mode expected_mode;
    };
    // 544 combs: above a limit of 500, below one of 1000. The spike's even
    // row stays a comb in the bob image, so a bob limit of 0 overturns.
    for (const Case c : {Case{100, 50, Mode::kProgressive}, Case{50, 50, Mode::kField}, Case{50, 0, Mode::kProgressive}}) {
        // No update follows, so the limits must be read from the sliders when the frame runs. 50
        // in the second slider gives a bob limit of 170 * 50 = 8500, high enough to let the field
        // judgement stand.
        host.sliders[kSliderInterCount] = c.inter_count;
        host.sliders[kSliderInterCount2] = c.inter_count2;
        const FrameResult result = host.Run(0, frame);
        EXPECT_TRUE(DifferingPixels(result.result(), reference.Run(frame, c.expected_mode)).empty())
            << c.inter_count << " " << c.inter_count2;
    }
}

TEST_F(FrameJudgement, DisplayReplacesThePictureWithoutAnyPass) {
    host.sliders[kSliderPasses] = 5;
    host.checkboxes[kCheckShowJudgement] = kCheckboxOn;
    host.Update();
    const TestImage frame = MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, kFieldMotion);
    // Only an answer of 1 counts as writing, so 2 must show the display just as 0 does.
    for (const int32_t answer : {0, 2}) {
        host.writing_output_answer = answer;
        const FrameResult result = host.Run(0, frame);
        EXPECT_TRUE(result.exchanged);
        EXPECT_TRUE(DifferingPixels(result.other(), frame).empty());
        // Combs on the columns the bar covers in one field only.
        const Pixel& comb = result.result().at(kBarLeft, kHeight / 2);
        // The left bar column is lit on even rows only, so at row 20 twice the luma minus the rows
        // above and below leaves twice the step.
        EXPECT_EQ(comb.y, 2 * (kWovenBar - kWovenBackground));
        EXPECT_EQ(comb.cr, kInterlacedDisplayCr);
        // Column 29 is covered in both fields and has no comb, yet it carries the interlaced
        // colour because the verdict tints the whole frame.
        EXPECT_TRUE(result.result().at(kBarLeft + kBarWidth - 1, kHeight / 2) == (Pixel{0, 0, kInterlacedDisplayCr}));
        // The first column past the width must still hold padding.
        EXPECT_TRUE(result.result().at(kWidth, 0) == kPaddingPixel);
    }
}

TEST_F(FrameJudgement, DisplayWantedWhileWritingFiltersAsUsual) {
    host.sliders[kSliderPasses] = 2;
    host.Update();
    const TestImage frame = WithSpike(MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, kFieldMotion));
    const FrameResult plain = host.Run(0, frame);
    host.checkboxes[kCheckShowJudgement] = kCheckboxOn;
    host.writing_output_answer = 1;
    const FrameResult writing = host.Run(0, frame);
    // Two passes bring the result back to the entry buffer, whereas the display would have left
    // the buffers exchanged.
    EXPECT_FALSE(writing.exchanged);
    EXPECT_TRUE(DifferingPixels(writing.result(), plain.result()).empty());
    EXPECT_TRUE(DifferingPixels(writing.other(), plain.other()).empty());
}

TEST_F(FrameJudgement, NoPassBeforeAnyUpdateButTheDisplayStillRuns) {
    host.sliders[kSliderPasses] = 0;  // what the state holds before the first update
    host.Update();
    const TestImage frame = WithSpike(MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, kFieldMotion));
    const FrameResult filtered = host.Run(0, frame);
    // With no pass run, the frame stays where it came in, even though its combs exceed the limit.
    EXPECT_FALSE(filtered.exchanged);
    EXPECT_TRUE(DifferingPixels(filtered.result(), frame).empty());

    // The checkbox takes effect without another update, and the pass count is still 0.
    host.checkboxes[kCheckShowJudgement] = kCheckboxOn;
    host.writing_output_answer = 0;
    const FrameResult shown = host.Run(0, frame);
    EXPECT_TRUE(shown.exchanged);
    EXPECT_EQ(shown.result().at(kBarLeft, kHeight / 2).cr, kInterlacedDisplayCr);
}

}  // namespace
}  // namespace medianfilter::testing
