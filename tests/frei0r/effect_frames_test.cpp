// Frames through the loaded plug-in's f0r_update.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/frei0r/loaded_effect.h"
#include "tests/frei0r/rgba_frames.h"

namespace frei0r_test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Parameter indices as a host passes them; they must match the order in which the plug-in lists
// its parameters.
constexpr int kThreshold = 0;
constexpr int kInterlace = 5;
constexpr int kShowJudgement = 7;

bool IsImpulse(const std::vector<Position>& impulses, int x, int y) {
    return std::any_of(impulses.begin(), impulses.end(),
                       [&](const Position& impulse) { return impulse.x == x && impulse.y == y; });
}

// The colour arrives by value, so only the copy gets the new alpha. This joins the colour of one
// pixel with the alpha of another.
Rgba ColourOf(Rgba colour, uint8_t alpha) {
    colour.alpha = alpha;
    return colour;
}

class EffectFramesTest : public ::testing::Test {
protected:
    // Checks here what the member constructors did, since fatal assertions cannot be used in a
    // constructor. A failure stops the test body from running on an unusable plug-in.
    void SetUp() override {
        ASSERT_EQ(effect_.error(), "");
        ASSERT_TRUE(instance_.constructed());
    }

    // Declared before the instance, which is built from it. Members are destroyed in reverse
    // order, so the instance goes while the plug-in is still there. GoogleTest builds a new
    // fixture for each test, so parameter changes do not carry over.
    LoadedEffect effect_{MEDIANFILTER_FREI0R_PATH};
    EffectHandle instance_{effect_, kWidth, kHeight};
};

// Distance to the row above that the filter compares with: the next row in a progressive frame,
// two rows up within one field of a woven frame.
constexpr int kAdjacentRow = 1;
constexpr int kFieldRow = 2;

// Each impulse takes the colour of the pixel above it in its field (the
// luma median of its cross on this background) and keeps its own alpha;
// every other pixel comes back exactly as it went in.
void ExpectImpulsesCleaned(const RgbaFrame& input, const std::vector<uint32_t>& output,
                           const std::vector<Position>& impulses, int row_step = kAdjacentRow) {
    // The expected colour is read from the input, not from the output, so an impulse must lie at
    // least row_step rows below the top and have an undisturbed pixel there.
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
            const Rgba expected =
                IsImpulse(impulses, x, y) ? ColourOf(input.At(x, y - row_step), input.At(x, y).alpha) : input.At(x, y);
            ASSERT_EQ(PixelAt(output, input.width, x, y), expected);
        }
    }
}

TEST_F(EffectFramesTest, ImpulsesOnASmoothBackgroundAreCleanedAndNothingElseChanges) {
    const RgbaFrame input = ImpulseFrame(kWidth, kHeight, ImpulsePositions());
    ExpectImpulsesCleaned(input, instance_.Filtered(input.pixels), ImpulsePositions());
}

TEST_F(EffectFramesTest, AFrameFilteredInPlaceComesOutTheSame) {
    const RgbaFrame input = ImpulseFrame(kWidth, kHeight, ImpulsePositions());
    std::vector<uint32_t> frame = input.pixels;
    // The same memory serves as input and output. The filter must not read pixels it has already
    // replaced, and the check therefore uses the separate input frame.
    instance_.Update(frame, frame);
    ExpectImpulsesCleaned(input, frame, ImpulsePositions());
}

// Reaching the end without a crash is the main point here. The value 0.9 also shows that a query
// without an instance leaves the caller's variable alone.
TEST_F(EffectFramesTest, CallsWithoutAnInstanceOrAFrameDoNothing) {
    const RgbaFrame input = ImpulseFrame(kWidth, kHeight, ImpulsePositions());
    std::vector<uint32_t> frame = input.pixels;
    effect_.update(nullptr, 0.0, input.pixels.data(), frame.data());
    effect_.update(nullptr, 0.0, frame.data(), frame.data());
    EXPECT_EQ(frame, input.pixels);
    double value = 0.9;
    effect_.set_param_value(nullptr, &value, kThreshold);
    effect_.get_param_value(nullptr, &value, kThreshold);
    EXPECT_EQ(value, 0.9);
    std::vector<uint32_t> output(frame.size());
    effect_.update(reinterpret_cast<f0r_instance_t>(0), 0.0, nullptr, output.data());
    effect_.destruct(nullptr);
}

TEST_F(EffectFramesTest, TheSecondEntryPointFiltersTheSame) {
    const RgbaFrame input = ImpulseFrame(kWidth, kHeight, ImpulsePositions());
    f0r_instance_t raw = effect_.construct(kWidth, kHeight);
    ASSERT_NE(raw, nullptr);
    std::vector<uint32_t> output(input.pixels.size());
    // A filter has one input, so the second and third frame pointers are null.
    effect_.update2(raw, 0.0, input.pixels.data(), nullptr, nullptr, output.data());
    // This instance has no owning handle and must be destroyed by hand. Doing so before the
    // comparison frees it even if that fails.
    effect_.destruct(raw);
    ExpectImpulsesCleaned(input, output, ImpulsePositions());
}

// Also guards the colour conversion: pixels the filter leaves alone must not drift by a rounding
// step on the way in and out.
TEST_F(EffectFramesTest, AFrameWithoutImpulsesComesBackBitForBit) {
    const RgbaFrame input = SmoothFrame(kWidth, kHeight);
    EXPECT_EQ(instance_.Filtered(input.pixels), input.pixels);
}

// A faint impulse: cleaned at the lowest threshold, left alone at the highest.
TEST_F(EffectFramesTest, TheThresholdReachesTheFilterAtBothEnds) {
    RgbaFrame input = SmoothFrame(kWidth, kHeight);
    const Position faint{30, 20};
    Rgba colour = input.At(faint.x, faint.y);
    // The sum is cut back to eight bits, so the background's green must leave room for 40 more at
    // this position; otherwise it would wrap to a dark value.
    colour.green = static_cast<uint8_t>(colour.green + 40);
    input.Set(faint.x, faint.y, colour);

    // The ends 0.0 and 1.0 stand for thresholds 0 and 100, so the same faint pixel lies above one
    // and below the other.
    instance_.Set(kThreshold, 0.0);
    ExpectImpulsesCleaned(input, instance_.Filtered(input.pixels), {faint});
    instance_.Set(kThreshold, 1.0);
    EXPECT_EQ(instance_.Filtered(input.pixels), input.pixels);
}

TEST_F(EffectFramesTest, AWovenFrameIsFilteredFieldByField) {
    // No parameter is set because the interlace judgement is on by default.
    const RgbaFrame input = WovenFrame(kWidth, kHeight);
    // Within the even field the bright line is an isolated impulse, so it
    // goes; the combing between the fields is what interlaced video looks
    // like and stays.
    ExpectImpulsesCleaned(input, instance_.Filtered(input.pixels), {kFieldImpulse}, kFieldRow);
}

TEST_F(EffectFramesTest, WithoutTheJudgementAWovenFrameIsFilteredAsProgressive) {
    const RgbaFrame input = WovenFrame(kWidth, kHeight);
    instance_.Set(kInterlace, 0.0);
    const std::vector<uint32_t> output = instance_.Filtered(input.pixels);
    // The three-row line is no impulse to a progressive pass, while the
    // combs are: they are smoothed away.
    for (int y = kFieldImpulse.y - 1; y <= kFieldImpulse.y + 1; ++y) {
        EXPECT_EQ(PixelAt(output, kWidth, kFieldImpulse.x, y), input.At(kFieldImpulse.x, y)) << "row " << y;
    }
    // Two conditions work together: each changed pixel must lie in a combed column, and there must
    // be more than 48 of them, more than a single column could supply. A filter that did nothing
    // would pass the first alone.
    int combs_changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (PixelAt(output, kWidth, x, y) != input.At(x, y)) {
                EXPECT_TRUE(InCombedColumns(x)) << "pixel " << x << "," << y;
                ++combs_changed;
            }
        }
    }
    EXPECT_GT(combs_changed, kHeight);
}

TEST_F(EffectFramesTest, TheDisplayOfAProgressiveFrameIsBlackWithTheAlphaKept) {
    const RgbaFrame input = ImpulseFrame(kWidth, kHeight, ImpulsePositions());
    instance_.Set(kShowJudgement, 1.0);
    const std::vector<uint32_t> output = instance_.Filtered(input.pixels);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Nothing in a progressive frame is judged a comb, so no luma is drawn and no red cast
            // is laid over it.
            ASSERT_EQ(PixelAt(output, kWidth, x, y), (Rgba{0, 0, 0, input.At(x, y).alpha}))
                << "pixel " << x << "," << y;
        }
    }
}

TEST_F(EffectFramesTest, TheDisplayOfAWovenFrameShowsItsCombsOnRed) {
    const RgbaFrame input = WovenFrame(kWidth, kHeight);
    instance_.Set(kShowJudgement, 1.0);
    const std::vector<uint32_t> output = instance_.Filtered(input.pixels);
    // A row well inside the frame, away from the first and last rows, which are treated
    // differently.
    const int middle_row = kHeight / 2;
    for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(::testing::Message() << "column " << x);
        const Rgba shown = PixelAt(output, kWidth, x, middle_row);
        EXPECT_EQ(shown.alpha, input.At(x, middle_row).alpha);
        if (InCombedColumns(x)) {
            // A bright comb: the red cast clips, the luma lifts green and blue.
            EXPECT_EQ(shown.red, 255);
            EXPECT_GT(shown.green, 100);
        } else {
            EXPECT_GT(shown.red, 100);
            EXPECT_EQ(shown.green, 0);
            EXPECT_EQ(shown.blue, 0);
        }
    }
    // Rows 0 and the last never count as combs.
    EXPECT_EQ(PixelAt(output, kWidth, kBarLeft, 0), (Rgba{179, 0, 0, input.At(kBarLeft, 0).alpha}));
}

// The first frame is shown as the black display, the second is filtered normally. Both pass
// through one instance, so a display setting cached from the first frame would be noticed.
TEST_F(EffectFramesTest, ParametersChangedBetweenFramesApplyToTheNextFrame) {
    const RgbaFrame input = ImpulseFrame(kWidth, kHeight, ImpulsePositions());
    instance_.Set(kShowJudgement, 1.0);
    const Position impulse = ImpulsePositions().front();
    EXPECT_EQ(PixelAt(instance_.Filtered(input.pixels), kWidth, impulse.x, impulse.y),
              (Rgba{0, 0, 0, input.At(impulse.x, impulse.y).alpha}));
    instance_.Set(kShowJudgement, 0.0);
    ExpectImpulsesCleaned(input, instance_.Filtered(input.pixels), ImpulsePositions());
}

}  // namespace
}  // namespace frei0r_test
