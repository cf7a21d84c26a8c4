/*
 * Checks how one frame is carried through the filter: which neighbours are asked for, how many
 * passes run, which of the two buffers ends up with the result, and which settings act at once or
 * wait for an update. The fixture's tests change the settings of a RecordingHost, call Update so
 * that they are taken over, Run a frame and then look at the FrameResult and the recorded calls.
 * Many of the frames are a flat field with one impulse, whose survival tells what the median, its
 * threshold or the temporal gate decided. The last test calls ProcessFrame directly on a state
 * without kernels.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "filter/frame_sequence.h"
#include "tests/filter/pass_fixture.h"
#include "tests/filter/recording_host.h"

namespace medianfilter::testing {
namespace {

constexpr int16_t kFieldLuma = 1000;
constexpr int16_t kImpulseLuma = 1800;
constexpr int32_t kImpulseX = 3;
constexpr int32_t kImpulseY = 6;

class FrameSequence : public ::testing::Test {
protected:
    void SetUp() override { plugin::FilterInit(nullptr); }
    void TearDown() override { plugin::FilterExit(nullptr); }

    RecordingHost host;
};

// The default impulse stands 800 above the field, so its second difference is 1600 (1000 - 2 *
// 1800 + 1000, without the sign), well past the default threshold of 400. Passing kFieldLuma gives
// a frame with no impulse, which serves as a neighbour that does not resemble the filtered one.
TestImage ImpulseFrame(int16_t luma_at_impulse = kImpulseLuma) {
    TestImage image = TestImage::FlatLuma(8, 12, kFieldLuma, 11);
    image.TagColours();
    image.SetLuma(kImpulseX, kImpulseY, luma_at_impulse);
    return image;
}

bool ImpulseReplaced(const FrameResult& result) {
    // Compares with the default impulse value, so the answer has a meaning just for frames painted
    // with that value.
    return result.result().at(kImpulseX, kImpulseY).y != kImpulseLuma;
}

// The plain reference: n passes in progressive mode with no gate.
std::vector<TestImage> ReferencePasses(const TestImage& frame, int32_t passes) {
    PassFixture fixture;
    // Entry n is the frame after n passes and entry 0 the input itself, so passes + 1 images come
    // back.
    std::vector<TestImage> results{frame};
    for (int32_t pass = 0; pass < passes; ++pass) {
        results.push_back(fixture.Run(results.back(), Mode::kProgressive));
    }
    return results;
}

// A row of bright impulses rising to the right: each takes its left
// neighbour's pixel, so every pass shifts the row by one more column and no
// two passes give the same result.
TestImage ShiftingRamp() {
    // Column 10 starts at 1600. Its cross holds 1000, 1590, 1600, 1610 and 1000, whose median is
    // 1590, the pixel to the left. After four passes the column holds 1560 and after five 1550.
    constexpr int16_t kRampStart = kFieldLuma + 500;
    constexpr int16_t kRampStep = 10;
    TestImage image = TestImage::FlatLuma(16, 12, kFieldLuma, 19);
    image.TagColours();
    for (int32_t x = 0; x < 16; ++x) {
        image.SetLuma(x, kImpulseY, static_cast<int16_t>(kRampStart + kRampStep * x));
    }
    return image;
}

class PassCount : public FrameSequence, public ::testing::WithParamInterface<int32_t> {};

// Each pass reads one buffer and writes the other. An odd count therefore leaves the result in the
// buffer that began as work, which the host sees as an exchange, and the buffer that is not the
// result holds the output of the pass before.
TEST_P(PassCount, AlternatesBetweenTheTwoBuffers) {
    const int32_t passes = GetParam();
    host.checkboxes[kCheckInterlace] = kCheckboxOff;
    host.sliders[kSliderPasses] = passes;
    host.Update();
    const TestImage frame = ShiftingRamp();
    const std::vector<TestImage> expected = ReferencePasses(frame, 5);
    // Makes sure that the comparison below can tell the counts apart: if these two were equal, a
    // run that stopped after four passes would be taken for one of five.
    ASSERT_FALSE(DifferingPixels(expected[4], expected[5]).empty());

    const FrameResult result = host.Run(0, frame);

    EXPECT_EQ(result.return_value, 1);
    EXPECT_TRUE(result.record_otherwise_unchanged);
    EXPECT_EQ(result.exchanged, passes % 2 == 1);
    EXPECT_TRUE(DifferingPixels(result.result(), expected[static_cast<size_t>(passes)]).empty());
    // With no pass to run, neither buffer may be written: the input stays and the work image keeps
    // its leftover fill.
    if (passes == 0) {
        EXPECT_TRUE(DifferingPixels(result.entry_current, frame).empty());
        EXPECT_TRUE(DifferingPixels(result.entry_work, TestImage::Like(frame, kWorkLeftover)).empty());
    } else {
        // For a single pass this is entry 0, the input, so the pass must leave its source as it
        // was.
        EXPECT_TRUE(DifferingPixels(result.other(), expected[static_cast<size_t>(passes - 1)]).empty());
    }
    EXPECT_TRUE(host.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(ZeroOneTwoFive, PassCount, ::testing::Values(0, 1, 2, 5));

// A near frame carries the same impulse at the same place, so the gate keeps the pixel if it uses
// that frame. Frames that are not listed are flat and do not stop the median.
struct NeighbourCase {
    const char* name;
    int32_t frame_count;
    int32_t index;
    std::set<int32_t> near_frames;  // frames close to the impulse; -1 for outside the clip
    bool replaced;
};

class NeighbourSelection : public FrameSequence, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(NeighbourSelection, RequestsBothThenGatesWithTheFramesInsideTheClip) {
    const NeighbourCase& c = GetParam();
    host.checkboxes[kCheckUseNeighbours] = kCheckboxOn;
    host.Update();
    for (int32_t frame = 0; frame < c.frame_count; ++frame) {
        host.clip.push_back(ImpulseFrame(c.near_frames.count(frame) ? kImpulseLuma : kFieldLuma));
    }
    // The answer for numbers outside the clip. Where -1 is listed it carries the impulse, so using
    // it by mistake would keep a pixel that the case expects to be replaced.
    host.outside_clip_image = ImpulseFrame(c.near_frames.count(-1) ? kImpulseLuma : kFieldLuma);

    const FrameResult result = host.Run(c.index, ImpulseFrame());

    // Both neighbours are requested at any position, even when a number lies outside the clip:
    // frame 0 asks for -1 and 1. Which answers count is a separate decision.
    const std::vector<ServiceCall> expected_calls = {FrameImageCall(host.edit_handle(), c.index - 1),
                                                     FrameImageCall(host.edit_handle(), c.index + 1),
                                                     WritingOutputCall(host.edit_handle())};
    EXPECT_EQ(host.calls, expected_calls);
    EXPECT_EQ(ImpulseReplaced(result), c.replaced);
}

// The cases work in pairs. For frame 0 of 4, an impulse in frame 1 alone stops the median, while
// impulses in frames 2, 3 and outside the clip do not. A clip of one frame has no neighbour to
// use, so its impulse is replaced although the outside image carries it too.
INSTANTIATE_TEST_SUITE_P(
    ClipPositions, NeighbourSelection,
    ::testing::Values(NeighbourCase{"FirstUsesNextAsBoth", 4, 0, {1}, false},
                      NeighbourCase{"FirstIgnoresOthers", 4, 0, {-1, 2, 3}, true},
                      NeighbourCase{"LastUsesPreviousAsBoth", 4, 3, {2}, false},
                      NeighbourCase{"LastIgnoresOthers", 4, 3, {-1, 0, 1}, true},
                      NeighbourCase{"MiddleUsesPrevious", 4, 1, {0}, false},
                      NeighbourCase{"MiddleUsesNext", 4, 1, {2}, false},
                      NeighbourCase{"MiddleIgnoresOthers", 4, 1, {-1, 3}, true},
                      NeighbourCase{"TwoFramesFirstUsesSecond", 2, 0, {1}, false},
                      NeighbourCase{"TwoFramesSecondUsesFirst", 2, 1, {0}, false},
                      NeighbourCase{"TwoFramesIgnoreOutside", 2, 1, {-1}, true},
                      NeighbourCase{"SingleFrameRunsWithoutGate", 1, 0, {-1, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameSequence, NeighboursOffOrNotExactlyOneRequestsNothing) {
    for (const int32_t value : {kCheckboxOff, 2, -1}) {
        // The list grows with each run, so without this the second round would still see the first
        // round's question.
        host.calls.clear();
        host.checkboxes[kCheckUseNeighbours] = value;
        host.Update();
        // Both frames carry the impulse, so a working gate would keep it. Its removal shows that
        // the gate is off, for 2 and -1 as well as for the plain off value.
        host.clip = {ImpulseFrame(), ImpulseFrame()};
        const FrameResult result = host.Run(0);
        EXPECT_EQ(host.calls, std::vector<ServiceCall>{WritingOutputCall(host.edit_handle())});
        EXPECT_TRUE(ImpulseReplaced(result));
    }
}

// The display is switched on and the host says it is not writing, which would let the display
// appear if interlace were on. The exchange comes from the default pass count, which is odd.
TEST_F(FrameSequence, InterlaceOffAsksNothingAndShowsNoDisplay) {
    host.checkboxes[kCheckInterlace] = kCheckboxOff;
    host.checkboxes[kCheckShowJudgement] = kCheckboxOn;
    host.writing_output_answer = 0;
    host.Update();
    const FrameResult result = host.Run(0, ImpulseFrame());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(result.exchanged);
    EXPECT_TRUE(ImpulseReplaced(result));
}

TEST_F(FrameSequence, PassesTakeTheirSettingsOnlyAtUpdate) {
    host.checkboxes[kCheckInterlace] = kCheckboxOff;
    host.Update();
    // An impulse of 400: its second difference of 800 exceeds the default
    // median threshold of 400 but not the 1000 of slider 100.
    constexpr int16_t kModestImpulse = kFieldLuma + 400;
    // Changed without an Update, so the next run still works with the earlier values: an odd pass
    // count and a threshold of 400, which the second difference of 800 exceeds.
    host.sliders[kSliderThreshold] = 100;
    host.sliders[kSliderPasses] = 2;
    const FrameResult before = host.Run(0, ImpulseFrame(kModestImpulse));
    EXPECT_TRUE(before.exchanged);
    EXPECT_NE(before.result().at(kImpulseX, kImpulseY).y, kModestImpulse);

    host.Update();
    const FrameResult after = host.Run(0, ImpulseFrame(kModestImpulse));
    // Two passes end in the buffer they began in, and 800 does not exceed the new threshold of
    // 1000, so the impulse stays.
    EXPECT_FALSE(after.exchanged);
    EXPECT_EQ(after.result().at(kImpulseX, kImpulseY).y, kModestImpulse);
}

TEST_F(FrameSequence, WindowSwitchesAtOnceButTheGateThresholdWaitsForUpdate) {
    // A dark impulse: the cross gives the pixel above, the 3x3 window the
    // pixel above and to the left.
    host.checkboxes[kCheckInterlace] = kCheckboxOff;
    host.checkboxes[kCheckUseNeighbours] = kCheckboxOn;
    host.Update();  // temporal threshold 120
    TestImage frame = ImpulseFrame(200);
    TestImage neighbour = frame;
    neighbour.SetLuma(kImpulseX, kImpulseY, 200 + 150);  // stopped only by a threshold of 240
    host.clip = {neighbour, neighbour, neighbour};

    // No Update here: the window has to change at once while the temporal threshold is still 120.
    // The neighbours differ by 150, which is more than that, so the gate does not stop the median.
    host.checkboxes[kCheckWindow3x3] = kCheckboxOn;
    const FrameResult switched = host.Run(1, frame);
    // The field has the same luma everywhere, so whole pixels are compared: the tagged colours
    // tell the pixel above and to the left from the one directly above.
    EXPECT_TRUE(switched.result().at(kImpulseX, kImpulseY) == frame.at(kImpulseX - 1, kImpulseY - 1));

    host.Update();  // now 240
    const FrameResult gated = host.Run(1, frame);
    EXPECT_TRUE(gated.result().at(kImpulseX, kImpulseY) == frame.at(kImpulseX, kImpulseY));
}

TEST_F(FrameSequence, FramesOnBothSidesOfTheInitialRowsAreFiltered) {
    host.Update();
    // 580 / 2 and 581 / 2 are both 290, so the impulse lies in the same row and just the height
    // changes. Both runs use one started filter, so the second meets whatever the first left
    // behind.
    for (const int32_t height : {580, 581}) {
        host.calls.clear();
        TestImage frame = TestImage::FlatLuma(5, height, kFieldLuma, 7);
        frame.TagColours();
        frame.SetLuma(2, height / 2, kImpulseLuma);
        const FrameResult result = host.Run(0, frame);
        EXPECT_TRUE(result.exchanged) << height;
        EXPECT_NE(result.result().at(2, height / 2).y, kImpulseLuma) << height;
        EXPECT_FALSE(host.calls.empty()) << height;
    }
}

TEST_F(FrameSequence, FrameWithNoRowsStillExchanges) {
    host.checkboxes[kCheckInterlace] = kCheckboxOff;
    host.Update();
    // With height 0 the passes have no pixel to touch, yet the buffers still change places as the
    // odd default pass count demands.
    const FrameResult result = host.Run(0, TestImage(4, 0, 4, Pixel{}));
    EXPECT_TRUE(result.exchanged);
    EXPECT_EQ(result.return_value, 1);
}

TEST(FrameSequenceBeforeStart, PassesFramesThroughUntouched) {
    // What an instance that was never started holds: derived parameters but
    // no kernels.
    FilterState state{};
    WorkBuffers buffers{};
    const std::array<int32_t, 5> sliders{40, 3, 50, 0, 50};
    const std::array<int32_t, 5> checkboxes{1, 1, 1, 1, 0};
    ComputeDerivedParameters(state, sliders.data(), checkboxes.data());
    // The premise of the test, which says nothing about an unstarted filter if kernels are
    // present.
    ASSERT_FALSE(KernelsChosen(state));

    TestImage current = ImpulseFrame();
    TestImage work(8, 12, 11, Pixel{-1, -2, -3});
    // Copies taken before the call, because ProcessFrame gets raw pointers into both images and
    // could change them in place.
    const TestImage current_before = current;
    const TestImage work_before = work;
    FrameBuffers frame{current.data(), work.data(), current.geometry(), 0, 2};
    struct NoServices final : FrameServices {
        int calls = 0;
        // The comma operator counts the call and then yields the null answer, so a single use of
        // either service shows in calls.
        const Pixel* GetFrameImage(int32_t) override { return ++calls, nullptr; }
        int32_t IsWritingOutput() override { return ++calls, 0; }
    } services;
    FrameReport report;
    ProcessFrame(state, buffers, LiveSettings{sliders.data(), checkboxes.data()}, frame, services, &report);

    EXPECT_EQ(frame.current_image, current.data());
    EXPECT_EQ(services.calls, 0);
    EXPECT_TRUE(report.passed_through);
    EXPECT_EQ(current.pixels().size(), current_before.pixels().size());
    EXPECT_TRUE(DifferingPixels(current, current_before).empty());
    EXPECT_TRUE(DifferingPixels(work, work_before).empty());
}

}  // namespace
}  // namespace medianfilter::testing
