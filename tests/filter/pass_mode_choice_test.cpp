// A host may have every frame filtered by field whatever the judgement says;
// the judgement itself, its report and its display stay as they were.
#include <gtest/gtest.h>

#include "filter/frame_sequence.h"
#include "filter/interlace_judgement.h"
#include "tests/filter/pass_fixture.h"
#include "tests/filter/woven_frames.h"

namespace medianfilter::testing {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 40;
constexpr int32_t kBarLeft = 20;
constexpr int32_t kBarWidth = 10;
constexpr int32_t kFieldMotion = 8;  // enough combs to be judged interlaced

// A two-row spike: kept by a progressive pass, removed in field mode.
TestImage WithSpike(TestImage frame) {
    // The two spiked rows are direct neighbours, so a progressive window over (10, 20) also sees
    // the equal luma at (10, 21). Stepping by field, row 20 looks to rows 18 and 22 instead, where
    // nothing supports it, and the spike stands alone. Column 10 lies left of kBarLeft, away from
    // the bar's edge.
    frame.SetLuma(10, 20, 1500);
    frame.SetLuma(10, 21, 1500);
    return frame;
}

// Answers every request for a frame image with null, so a result can depend on no picture but the
// current one, and gives one fixed answer about writing output.
class PreviewingServices final : public FrameServices {
public:
    explicit PreviewingServices(int32_t answer) : answer_(answer) {}
    const Pixel* GetFrameImage(int32_t) override { return nullptr; }
    int32_t IsWritingOutput() override { return answer_; }

private:
    int32_t answer_;
};

struct Outcome {
    TestImage result;
    FrameReport report;
};

// Parameters are derived once, in the constructor. A test that changes a checkbox afterwards
// reaches ProcessFrame through settings_.Live() in Run; the fixture does not derive state_ again,
// so a changed slider would need its own ComputeDerivedParameters call.
class PassModeChoiceTest : public ::testing::Test {
protected:
    PassModeChoiceTest() {
        ChooseKernels(state_, CpuLevel::kScalar);
        ComputeDerivedParameters(state_, settings_.slider_values.data(), settings_.checkbox_values.data());
    }
    ~PassModeChoiceTest() override { Release(buffers_); }

    // Works on a copy of the frame, so one frame can go through several runs and still serve as
    // the reference's source. The work image starts as kUnwrittenPixel, which makes a pixel left
    // out by the pass differ from the reference.
    Outcome Run(const TestImage& frame, PassModeChoice choice, int32_t writing_output_answer = kWritingOutput) {
        TestImage current = frame;
        TestImage work(frame.geometry().width, frame.geometry().height, frame.geometry().stride, kUnwrittenPixel);
        FrameBuffers buffers{current.data(), work.data(), frame.geometry(), 0, 1};
        PreviewingServices services(writing_output_answer);
        FrameReport report;
        ProcessFrame(state_, buffers_, settings_.Live(), buffers, services, &report, choice);
        // The result may end up in either image; the pointer left in buffers.current_image tells
        // which one to copy out before both locals go.
        return Outcome{buffers.current_image == current.data() ? current : work, report};
    }

    FilterSettings settings_ = DefaultSettings();
    FilterState state_{};
    WorkBuffers buffers_{};
};

TEST_F(PassModeChoiceTest, AlwaysFieldFiltersAProgressiveFrameByFieldAndReportsItsJudgement) {
    const TestImage frame = WithSpike(MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, 0));
    PassFixture reference;
    const TestImage by_field = reference.Run(frame, Mode::kField);
    const TestImage by_frame = reference.Run(frame, Mode::kProgressive);
    // If both modes gave the same picture, the comparisons below could not tell which one had run,
    // so the test stops here.
    ASSERT_FALSE(DifferingPixels(by_field, by_frame).empty());

    const Outcome judged = Run(frame, PassModeChoice::kAsJudged);
    EXPECT_TRUE(DifferingPixels(judged.result, by_frame).empty());
    EXPECT_FALSE(judged.report.interlaced);
    EXPECT_FALSE(judged.report.field_mode);

    const Outcome forced = Run(frame, PassModeChoice::kAlwaysField);
    EXPECT_TRUE(DifferingPixels(forced.result, by_field).empty());
    EXPECT_FALSE(forced.report.interlaced);
    EXPECT_TRUE(forced.report.judged);
    // Equal counts from both runs show that the forced choice leaves the measurement alone, not
    // just the verdict.
    EXPECT_EQ(forced.report.comb_count, judged.report.comb_count);
    EXPECT_TRUE(forced.report.field_mode);
}

TEST_F(PassModeChoiceTest, AWovenFrameGoesByFieldEitherWay) {
    const TestImage frame = WithSpike(MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, kFieldMotion));
    PassFixture reference;
    const TestImage by_field = reference.Run(frame, Mode::kField);
    // The judged run gets to field mode through its verdict and the forced run through the choice;
    // both must match the same reference.
    for (const PassModeChoice choice : {PassModeChoice::kAsJudged, PassModeChoice::kAlwaysField}) {
        const Outcome outcome = Run(frame, choice);
        EXPECT_TRUE(DifferingPixels(outcome.result, by_field).empty());
        EXPECT_TRUE(outcome.report.interlaced);
        EXPECT_TRUE(outcome.report.field_mode);
    }
}

TEST_F(PassModeChoiceTest, TheDisplayShowsTheJudgementNotTheForcedMode) {
    settings_.checkbox_values[kCheckShowJudgement] = kCheckboxOn;
    const TestImage frame = MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, 0);
    // The answer 0 takes the place of the default kWritingOutput, since the display is expected
    // while previewing; no median pass runs then.
    const Outcome shown = Run(frame, PassModeChoice::kAlwaysField, 0);
    EXPECT_TRUE(shown.report.display_shown);
    EXPECT_EQ(shown.report.passes_run, 0);
    EXPECT_EQ(shown.result.at(kBarLeft, kHeight / 2).cr, 0);  // progressive: no red cast
}

TEST_F(PassModeChoiceTest, WithoutTheJudgementAlwaysFieldStillStepsByField) {
    // With the judgement switched off there is no verdict to follow, so field_mode can only come
    // from the choice.
    settings_.checkbox_values[kCheckInterlace] = kCheckboxOff;
    const TestImage frame = WithSpike(MovingBarFrame(kWidth, kHeight, kBarLeft, kBarWidth, 0));
    PassFixture reference;
    const Outcome forced = Run(frame, PassModeChoice::kAlwaysField);
    EXPECT_FALSE(forced.report.judged);
    EXPECT_TRUE(forced.report.field_mode);
    EXPECT_TRUE(DifferingPixels(forced.result, reference.Run(frame, Mode::kField)).empty());
}

TEST_F(PassModeChoiceTest, ASingleRowFrameReportsTheProgressiveStepItReallyTook) {
    // One row has no second row of its field to step to. The flat luma leaves the median nothing
    // to change, so the result must equal the input.
    const TestImage frame = TestImage::FlatLuma(16, 1, 900);
    const Outcome forced = Run(frame, PassModeChoice::kAlwaysField);
    EXPECT_FALSE(forced.report.field_mode);
    EXPECT_TRUE(DifferingPixels(forced.result, frame).empty());
}

}  // namespace
}  // namespace medianfilter::testing
