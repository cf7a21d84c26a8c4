// Answers a careless or hostile host may give through the plug-in's
// callbacks: null neighbour images, strides below the width, frame numbers
// at the ends of the 32-bit range. None may crash, write outside a buffer
// or use an answer that does not belong to the frame.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "tests/filter/recording_host.h"

namespace medianfilter::testing {
namespace {

constexpr int16_t kGround = 1000;
constexpr int16_t kImpulse = 1800;
constexpr int32_t kImpulseX = 3;
constexpr int32_t kImpulseY = 6;

// An impulse that the median removes, unless a neighbour frame with the
// same impulse is there to stop it.
TestImage ImpulseFrame() {
    TestImage image = TestImage::FlatLuma(8, 12, kGround, 11);
    image.TagColours();
    image.SetLuma(kImpulseX, kImpulseY, kImpulse);
    return image;
}

bool ImpulseKept(const FrameResult& result) {
    return result.result().at(kImpulseX, kImpulseY).y == kImpulse;
}

class HostileHost : public ::testing::Test {
protected:
    void SetUp() override {
        plugin::FilterInit(nullptr);
        // The gate is on from the start, so in these tests a kept impulse means that a neighbour's
        // image was used.
        host.checkboxes[kCheckUseNeighbours] = kCheckboxOn;
        host.Update();
    }
    void TearDown() override { plugin::FilterExit(nullptr); }

    // The same frame with the temporal gate's checkbox off.
    FrameResult RunWithoutGate(int32_t index) {
        // No Update is needed, since this checkbox is read anew for each frame. It is switched on
        // again afterwards, so that later runs in the same test have the gate.
        host.checkboxes[kCheckUseNeighbours] = kCheckboxOff;
        const FrameResult result = host.Run(index, ImpulseFrame());
        host.checkboxes[kCheckUseNeighbours] = kCheckboxOn;
        return result;
    }

    RecordingHost host;
};

struct NullCase {
    const char* name;
    int32_t index;
    int32_t null_number;
    bool gate_off;  // the null answer was for a neighbour the frame uses
};

// googletest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const NullCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr int32_t kClipFrames = 4;

class NullNeighbour : public HostileHost, public ::testing::WithParamInterface<NullCase> {};

// Each clip frame has the impulse, so a working gate keeps it. One null among the neighbours in
// use turns the gate off for the whole frame: for frame 2 with a null frame 1, frame 3 still
// carries the impulse, yet the pixel is replaced. A null for -1 or 4 changes nothing, because
// frames 0 and 3 do not use those numbers.
TEST_P(NullNeighbour, TurnsTheGateOffOnlyWhenTheFrameUsesThatNeighbour) {
    const NullCase& c = GetParam();
    host.clip.assign(kClipFrames, ImpulseFrame());
    host.answers[c.null_number] = std::nullopt;

    const FrameResult result = host.Run(c.index, ImpulseFrame());

    EXPECT_EQ(result.return_value, 1);
    EXPECT_TRUE(result.record_otherwise_unchanged);
    const std::vector<ServiceCall> expected_calls = {FrameImageCall(host.edit_handle(), c.index - 1),
                                                     FrameImageCall(host.edit_handle(), c.index + 1),
                                                     WritingOutputCall(host.edit_handle())};
    // Compared before the ungated run below, which would add its own question to the list.
    EXPECT_EQ(host.calls, expected_calls);
    EXPECT_EQ(ImpulseKept(result), !c.gate_off);
    const FrameResult without_gate = RunWithoutGate(c.index);
    // With the gate off, both runs must agree pixel for pixel. With it on they must differ, which
    // proves that the gate had an effect on this frame.
    EXPECT_EQ(DifferingPixels(result.result(), without_gate.result()).empty(), c.gate_off);
    EXPECT_EQ(result.exchanged, without_gate.exchanged);
}

INSTANTIATE_TEST_SUITE_P(
    ClipPositions, NullNeighbour,
    ::testing::Values(NullCase{"NextOfTheFirstFrame", 0, 1, true}, NullCase{"PreviousInTheMiddle", 2, 1, true},
                      NullCase{"NextInTheMiddle", 1, 2, true}, NullCase{"PreviousOfTheLastFrame", 3, 2, true},
                      NullCase{"BeforeTheFirstFrame", 0, -1, false}, NullCase{"AfterTheLastFrame", 3, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

class OverlappingRows : public HostileHost, public ::testing::WithParamInterface<int32_t> {};

// With a usable stride, three passes would end in an exchange and the judgement display would be
// allowed. Finding neither an exchange nor a changed pixel shows that the frame is turned away
// before all of that.
TEST_P(OverlappingRows, PassTheFrameThroughWithNothingWritten) {
    host.sliders[kSliderPasses] = 3;
    host.checkboxes[kCheckShowJudgement] = kCheckboxOn;
    host.writing_output_answer = 0;
    host.Update();
    host.clip.assign(kClipFrames, ImpulseFrame());
    host.stated_stride = GetParam();

    const TestImage frame = ImpulseFrame();
    const FrameResult result = host.Run(1, frame);

    EXPECT_EQ(result.return_value, 1);
    EXPECT_FALSE(result.exchanged);
    EXPECT_TRUE(result.record_otherwise_unchanged);
    EXPECT_EQ(result.entry_current.pixels(), frame.pixels());
    EXPECT_EQ(result.entry_work.pixels(), TestImage::Like(frame, kWorkLeftover).pixels());
}

// The images are painted with a stride of 11 and just the stated value varies. 7 is one short of
// the width, 0 would lay all rows on top of each other, and -11 is the true stride with its sign
// turned.
INSTANTIATE_TEST_SUITE_P(StridesBelowTheWidthOf8, OverlappingRows, ::testing::Values(7, 1, 0, -1, -8, -11, INT32_MIN));

struct IndexCase {
    const char* name;
    int32_t index;
    int32_t frame_count;
    // Written out in the table, not computed from index: index - 1 at INT32_MIN and index + 1 at
    // INT32_MAX would overflow a signed integer, which C++ leaves undefined.
    int32_t asked_before;  // the numbers GetFrameImage is asked for
    int32_t asked_after;
    std::set<int32_t> null_answers;  // every other number is answered with a frame
    bool gate_used;
};

void PrintTo(const IndexCase& c, std::ostream* out) {
    *out << c.name;
}

class ExtremeIndex : public HostileHost, public ::testing::WithParamInterface<IndexCase> {};

// Each neighbour is judged by its own number against the stated count, not by where the frame
// lies. Index INT32_MAX in a clip of INT32_MAX frames is one past the end, but its previous number
// is the last frame, so the gate runs. Index 10 of 4 frames asks for 9 and 11, both outside, so it
// does not.
TEST_P(ExtremeIndex, AsksForTheNeighboursAndUsesOnlyThoseInsideTheClip) {
    const IndexCase& c = GetParam();
    // The count is merely stated, so a clip of INT32_MAX frames needs no images beyond the two
    // supplied by number below.
    host.stated_frame_count = c.frame_count;
    for (const int32_t number : {c.asked_before, c.asked_after}) {
        host.answers[number] = ImpulseFrame();
    }
    // Has to follow the loop above, so that a null replaces the frame just stored under the same
    // number.
    for (const int32_t number : c.null_answers) {
        host.answers[number] = std::nullopt;
    }

    const FrameResult result = host.Run(c.index, ImpulseFrame());

    EXPECT_EQ(result.return_value, 1);
    EXPECT_TRUE(result.record_otherwise_unchanged);
    const std::vector<ServiceCall> expected_calls = {FrameImageCall(host.edit_handle(), c.asked_before),
                                                     FrameImageCall(host.edit_handle(), c.asked_after),
                                                     WritingOutputCall(host.edit_handle())};
    EXPECT_EQ(host.calls, expected_calls);
    // The answered frames carry the impulse, so it survives exactly when the gate used one of
    // them.
    EXPECT_EQ(ImpulseKept(result), c.gate_used);
}

// For INT32_MIN the previous number wraps to INT32_MAX, which is outside even the longest clip,
// whose last frame is INT32_MAX - 1. In the two cases with a null answer, the null belongs to a
// number outside the clip, so the gate stays on.
INSTANTIATE_TEST_SUITE_P(
    EndsOfTheRange, ExtremeIndex,
    ::testing::Values(
        IndexCase{"MinimumWrapsItsPrevious", INT32_MIN, 5, INT32_MAX, INT32_MIN + 1, {}, false},
        IndexCase{"MinimumInTheLongestClip", INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN + 1, {}, false},
        IndexCase{"AboveTheMinimum", INT32_MIN + 1, 5, INT32_MIN, INT32_MIN + 2, {}, false},
        IndexCase{"BelowTheMaximumInTheLongestClip", INT32_MAX - 1, INT32_MAX, INT32_MAX - 2, INT32_MAX, {}, true},
        IndexCase{"BelowTheMaximumNextNull", INT32_MAX - 1, INT32_MAX, INT32_MAX - 2, INT32_MAX, {INT32_MAX}, true},
        IndexCase{"BelowTheMaximumInAShortClip", INT32_MAX - 1, 5, INT32_MAX - 2, INT32_MAX, {}, false},
        IndexCase{"MaximumWrapsItsNextWhichStaysUnused", INT32_MAX, INT32_MAX, INT32_MAX - 1, INT32_MIN,
                  {INT32_MIN}, true},
        IndexCase{"MaximumInAShortClip", INT32_MAX, 5, INT32_MAX - 1, INT32_MIN, {}, false},
        IndexCase{"FirstFrameOfTheLongestClip", 0, INT32_MAX, -1, 1, {}, true},
        IndexCase{"BeyondTheLastFrame", 10, 4, 9, 11, {}, false},
        IndexCase{"BeforeTheFirstFrame", -5, 4, -6, -4, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace medianfilter::testing
