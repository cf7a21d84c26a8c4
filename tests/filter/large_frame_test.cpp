// Frames far beyond the sizes the buffers start with come out exactly as
// the scalar steps make them on buffers sized for the frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "filter/frame_sequence.h"
#include "tests/filter/large_frames.h"
#include "tests/filter/recording_host.h"
#include "tests/filter/scalar_steps.h"

namespace medianfilter::testing {
namespace {

// One frame with the settings to filter it, shared by the test of ProcessFrame and the one through
// the plug-in.
struct LargeCase {
    const char* name;
    FrameGeometry geometry;
    LargeContent content;
    int32_t passes;
    bool window_3x3;
    bool use_neighbours;
    // The judgement the content must lead to: true in the cases with woven spikes, false in those
    // with plain ones.
    bool expect_interlaced;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LargeCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LargeCase& c, std::ostream* out) {
    *out << c.name;
}

// Starts from the defaults and overrides the pass count, the window and the use of neighbours.
// Thresholds and everything else keep their default values, so both sides of a comparison must
// take their settings from here.
FilterSettings SettingsFor(const LargeCase& c) {
    FilterSettings settings = DefaultSettings();
    settings.slider_values[kSliderPasses] = c.passes;
    settings.checkbox_values[kCheckWindow3x3] = c.window_3x3 ? kCheckboxOn : kCheckboxOff;
    settings.checkbox_values[kCheckUseNeighbours] = c.use_neighbours ? kCheckboxOn : kCheckboxOff;
    return settings;
}

// The middle frame of a clip of three: both neighbours are frames of their own.
constexpr int32_t kFrameIndex = 1;
constexpr int32_t kFrameCount = 3;

// Answers frame requests from two images it doesn't own. They have to outlive the ProcessFrame
// call.
class ClipServices final : public FrameServices {
public:
    ClipServices(const TestImage* prev, const TestImage* next) : prev_(prev), next_(next) {}
    const Pixel* GetFrameImage(int32_t frame_number) override {
        // Frame 0 gives the previous image and frame 2 the next one. Any other number, the middle
        // frame included, gives null, as does a neighbour the case doesn't use.
        const TestImage* image = frame_number == kFrameIndex - 1 ? prev_ : frame_number == kFrameIndex + 1 ? next_ : nullptr;
        return image != nullptr ? image->data() : nullptr;
    }
    int32_t IsWritingOutput() override { return kWritingOutput; }

private:
    const TestImage* prev_;
    const TestImage* next_;
};

// Owns the neighbour images; both are empty when the case doesn't use them.
struct Neighbours {
    std::optional<TestImage> prev;
    std::optional<TestImage> next;

    // The result points into this object, so it is valid only while the object lives and its
    // images stay in place.
    StepsHost ForSteps() const {
        return StepsHost{prev ? &*prev : nullptr, next ? &*next : nullptr, kWritingOutput};
    }
};

// The frame number moves the spikes, which keeps the gate from stopping them. At (36, 6) the sum 7
// * 36 + 13 * 6 is 330: frame 1 reaches 331 and has a spike of 1500 there, while frames 0 and 2
// give 330 and 332 and have none. The distance of 1500 is far above the temporal threshold.
Neighbours NeighboursFor(const LargeCase& c) {
    Neighbours neighbours;
    if (c.use_neighbours) {
        neighbours.prev = LargeFrame(c.geometry, c.content, kFrameIndex - 1);
        neighbours.next = LargeFrame(c.geometry, c.content, kFrameIndex + 1);
    }
    return neighbours;
}

// Checks the expected result itself. If the scalar steps replaced nothing or judged the frame
// otherwise, a match would say little about large frames.
void ExpectFixtureExercises(const LargeCase& c, const StepsOutcome& expected) {
    EXPECT_EQ(expected.interlaced, c.expect_interlaced) << "fixture: judgement";
    EXPECT_GT(expected.replaced_first_pass, 0) << "fixture: the first pass must replace pixels";
}

class LargeFrameSequence : public ::testing::TestWithParam<LargeCase> {};

// Calls ProcessFrame directly with the scalar kernels, so a difference from the steps comes from
// the handling of the frame and its buffers and not from a vector kernel.
TEST_P(LargeFrameSequence, GivesWhatTheStepsGiveOnBuffersSizedForTheFrame) {
    const LargeCase& c = GetParam();
    const FilterSettings settings = SettingsFor(c);
    const Neighbours neighbours = NeighboursFor(c);
    // The work image starts with the same leftover pixels as the one below. Slots that neither
    // side writes then compare equal, and a stray write shows.
    StepsOutcome expected = RunScalarSteps(settings, LargeFrame(c.geometry, c.content, kFrameIndex),
                                           TestImage(c.geometry.width, c.geometry.height, c.geometry.stride,
                                                     kWorkLeftover),
                                           neighbours.ForSteps());
    ExpectFixtureExercises(c, expected);

    FilterState state{};
    ChooseKernels(state, CpuLevel::kScalar);
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    // Starts empty and nothing here sizes it, so the memory for a frame of this size has to be
    // obtained within ProcessFrame.
    WorkBuffers buffers{};
    // Painted a second time: LargeFrame gives the same picture for the same arguments, so both
    // sides start from equal input.
    TestImage current = LargeFrame(c.geometry, c.content, kFrameIndex);
    TestImage work(c.geometry.width, c.geometry.height, c.geometry.stride, kWorkLeftover);
    // ProcessFrame may exchange the two image pointers in this struct, while `current` and `work`
    // keep their own memory.
    FrameBuffers frame{current.data(), work.data(), c.geometry, kFrameIndex, kFrameCount};
    ClipServices services(neighbours.prev ? &*neighbours.prev : nullptr, neighbours.next ? &*neighbours.next : nullptr);
    FrameReport report;
    ProcessFrame(state, buffers, settings.Live(), frame, services, &report);
    // The checks below need only the images and the report, not the buffers.
    Release(buffers);

    // The result lies in whichever image current_image points to after the call; if that is the
    // memory of `work`, the images were exchanged.
    const bool exchanged = frame.current_image == work.data();
    EXPECT_EQ(exchanged, expected.exchanged);
    EXPECT_FALSE(report.passed_through);
    EXPECT_EQ(report.passes_run, c.passes);
    EXPECT_EQ(report.interlaced, c.expect_interlaced);
    EXPECT_EQ(report.replaced[0], expected.replaced_first_pass);
    // The first check compares the result, the second the image left over. Both include padding,
    // so a write past the width of a row is caught as well.
    EXPECT_TRUE(SameSlots(exchanged ? work : current, expected.current));
    EXPECT_TRUE(SameSlots(exchanged ? current : work, expected.work));
}

// Sizes grow in one direction at a time as well as together: 4320 rows at 1920 columns, 8192
// columns at 600 rows. Odd widths and strides wider than the frame catch rows indexed by the wrong
// one of the two.
INSTANTIATE_TEST_SUITE_P(
    HdAndUhd, LargeFrameSequence,
    ::testing::Values(LargeCase{"Rows581OddWidthAndStride", {1283, 581, 1290}, LargeContent::kSpikes, 1, false, false, false},
                      LargeCase{"Hd720TwoPasses3x3", {1280, 720, 1280}, LargeContent::kSpikes, 2, true, false, false},
                      LargeCase{"Hd1080WovenByField", {1920, 1080, 1936}, LargeContent::kWovenSpikes, 1, false, false,
                                true},
                      LargeCase{"Hd1081FivePassesGated", {1921, 1081, 1923}, LargeContent::kSpikes, 5, false, true,
                                false},
                      LargeCase{"Uhd2160WovenTwoPasses3x3", {3840, 2160, 3840}, LargeContent::kWovenSpikes, 2, true,
                                false, true},
                      LargeCase{"Rows4320", {1920, 4320, 1925}, LargeContent::kSpikes, 1, false, false, false},
                      LargeCase{"Width8192Gated", {8192, 600, 8200}, LargeContent::kWovenSpikes, 2, false, true,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same through the plug-in's callbacks, which start with buffers for
// 580 rows and a comb map of 860 by 580 and run the kernels they chose.
class LargeFrameThroughPlugin : public ::testing::TestWithParam<LargeCase> {
protected:
    // Each case begins with a fresh FilterInit and ends with FilterExit, so the cases don't depend
    // on their order.
    void SetUp() override { plugin::FilterInit(nullptr); }
    void TearDown() override { plugin::FilterExit(nullptr); }

    RecordingHost host;
};

TEST_P(LargeFrameThroughPlugin, GivesWhatTheStepsGive) {
    const LargeCase& c = GetParam();
    const FilterSettings settings = SettingsFor(c);
    host.sliders = settings.slider_values;
    host.checkboxes = settings.checkbox_values;
    // Has to follow the two assignments, so that the plug-in works out its parameters from this
    // case's sliders and checkboxes.
    host.Update();
    // Neighbours that are never asked for need not be painted at full size.
    const TestImage unused_neighbour = TestImage::FlatLuma(1, 1, 0);
    // Unused neighbours still take their places in the clip, so that the painted frame keeps index
    // 1.
    for (int32_t number = 0; number < kFrameCount; ++number) {
        host.clip.push_back(number == kFrameIndex || c.use_neighbours ? LargeFrame(c.geometry, c.content, number)
                                                                      : unused_neighbour);
    }
    // Taken only after the clip is complete, since push_back may move the images and leave earlier
    // pointers dangling.
    const StepsHost neighbours{c.use_neighbours ? &host.clip[kFrameIndex - 1] : nullptr,
                               c.use_neighbours ? &host.clip[kFrameIndex + 1] : nullptr, kWritingOutput};
    const StepsOutcome expected =
        RunScalarSteps(settings, host.clip[kFrameIndex], TestImage::Like(host.clip[kFrameIndex], kWorkLeftover),
                       neighbours);
    ExpectFixtureExercises(c, expected);

    // The plug-in asks the host for the neighbours itself; the expected result was given the same
    // images directly.
    const FrameResult result = host.Run(kFrameIndex);

    EXPECT_EQ(result.return_value, 1);
    EXPECT_TRUE(result.record_otherwise_unchanged);
    // Which of the two images holds the result must match too, before both are compared slot by
    // slot.
    EXPECT_EQ(result.exchanged, expected.exchanged);
    EXPECT_TRUE(SameSlots(result.result(), expected.current));
    EXPECT_TRUE(SameSlots(result.other(), expected.work));
}

// 861 by 581 is a single column and a single row beyond the size the plug-in starts with; the
// other cases exceed it widely.
INSTANTIATE_TEST_SUITE_P(
    HdAndUhd, LargeFrameThroughPlugin,
    ::testing::Values(LargeCase{"Rows581", {861, 581, 863}, LargeContent::kSpikes, 1, false, false, false},
                      LargeCase{"Hd720Gated3x3", {1280, 720, 1283}, LargeContent::kSpikes, 2, true, true, false},
                      LargeCase{"Hd1080WovenFivePasses", {1920, 1080, 1920}, LargeContent::kWovenSpikes, 5, false,
                                false, true},
                      LargeCase{"Uhd2160Woven", {3840, 2160, 3841}, LargeContent::kWovenSpikes, 1, false, false,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace medianfilter::testing
