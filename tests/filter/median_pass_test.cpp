/*
 * Pins down which pixels a median pass replaces, by which pixel of the window, and how many it
 * counts. The tests paint small images of flat luma with tagged colours, disturb a few pixels, run
 * one pass through PassFixture and compare the target with the source. A pixel is examined when
 * its vertical second difference is above the threshold and has the opposite sign to those one row
 * step above and below; the temporal gate may still stop it. Everything else, padding included,
 * has to stay as it was.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/filter/pass_fixture.h"

namespace medianfilter::testing {
namespace {

// Bright and dark lie 500 from the field, so a single such pixel has a second difference of 2 *
// 500 = 1000, well above the default threshold of 400.
constexpr int16_t kField = 1000;
constexpr int16_t kBright = 1500;
constexpr int16_t kDark = 500;
constexpr int32_t kWidth = 7;
// Thirteen rows leave rows 2 to 10 changeable in progressive mode and rows 4 to 8 in field mode,
// with row 6 in the middle of both.
constexpr int32_t kHeight = 13;
constexpr int32_t kPaddedStride = 10;

// Everything outside `changed` must be an exact copy, padding untouched.
void ExpectCopiedExcept(const TestImage& source, const TestImage& target,
                        const std::vector<std::pair<int32_t, int32_t>>& changed) {
    // The lists are compared as vectors, so `changed` must name the pixels in the order
    // DifferingPixels gives them.
    auto differing = DifferingPixels(source, target);
    EXPECT_EQ(differing, changed);
    EXPECT_EQ(source.pixels().size(), target.pixels().size());
    // With the default sizes this visits columns 7 to 9 of each row.
    for (int32_t y = 0; y < source.geometry().height; ++y) {
        for (int32_t x = source.geometry().width; x < source.geometry().stride; ++x) {
            EXPECT_TRUE(target.at(x, y) == kPaddingPixel) << "padding written at " << x << "," << y;
        }
    }
}

// The colour tags are what lets a test tell which pixel was taken: the neighbours of an impulse
// all have the same luma.
TestImage TaggedField(int32_t width = kWidth, int32_t height = kHeight, int32_t stride = kPaddedStride) {
    TestImage image = TestImage::FlatLuma(width, height, kField, stride);
    image.TagColours();
    return image;
}

// The source offsets say where the replacement comes from, relative to the impulse.
struct ImpulseCase {
    const char* name;
    int16_t luma;
    Window window;
    Mode mode;
    int32_t source_dx;    // which pixel of the window the impulse takes
    int32_t source_drow;  // in row steps
};

class SingleImpulse : public ::testing::TestWithParam<ImpulseCase> {};

// The median is the field luma of 1000, but all the neighbours share it, so the luma doesn't say
// which one wins. The expected offset fixes the outcome of the ties, which callers can see in the
// colours. Rows 5 and 7 have a second difference of -500, also above the threshold, yet the rows
// beyond them have 0 and so they don't alternate.
TEST_P(SingleImpulse, TakesTheExpectedWindowPixel) {
    const ImpulseCase& c = GetParam();
    PassFixture fixture;
    fixture.SetWindow(c.window);
    TestImage source = TaggedField();
    const int32_t x = 3;
    const int32_t y = 6;
    source.SetLuma(x, y, c.luma);

    const TestImage target = fixture.Run(source, c.mode);

    // Turns row steps into rows: the dark cross case in field mode takes its pixel from row 6 - 2
    // = 4.
    const int32_t d = RowStep(c.mode);
    EXPECT_TRUE(target.at(x, y) == source.at(x + c.source_dx, y + c.source_drow * d));
    ExpectCopiedExcept(source, target, {{x, y}});
    EXPECT_EQ(fixture.last_replaced(), 1);
}

// A bright impulse takes the pixel to its right in both windows, while for a dark one the source
// depends on the window. The mode changes only the row distance.
INSTANTIATE_TEST_SUITE_P(
    BothWindowsBothModes, SingleImpulse,
    ::testing::Values(ImpulseCase{"BrightCrossProgressive", kBright, Window::kCross, Mode::kProgressive, 1, 0},
                      ImpulseCase{"Bright3x3Progressive", kBright, Window::k3x3, Mode::kProgressive, 1, 0},
                      ImpulseCase{"BrightCrossField", kBright, Window::kCross, Mode::kField, 1, 0},
                      ImpulseCase{"Bright3x3Field", kBright, Window::k3x3, Mode::kField, 1, 0},
                      ImpulseCase{"DarkCrossProgressive", kDark, Window::kCross, Mode::kProgressive, 0, -1},
                      ImpulseCase{"Dark3x3Progressive", kDark, Window::k3x3, Mode::kProgressive, -1, -1},
                      ImpulseCase{"DarkCrossField", kDark, Window::kCross, Mode::kField, 0, -1},
                      ImpulseCase{"Dark3x3Field", kDark, Window::k3x3, Mode::kField, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct PositionCase {
    Mode mode;
    int32_t x;
    int32_t y;
};

class UnchangeablePosition : public ::testing::TestWithParam<PositionCase> {};

// An empty list of changes demands a complete copy, with either window.
TEST_P(UnchangeablePosition, ImpulseIsCopied) {
    const PositionCase& c = GetParam();
    for (Window window : {Window::kCross, Window::k3x3}) {
        PassFixture fixture;
        fixture.SetWindow(window);
        TestImage source = TaggedField();
        source.SetLuma(c.x, c.y, kBright);
        ExpectCopiedExcept(source, fixture.Run(source, c.mode), {});
    }
}

// A pixel needs the second differences one step above and below it, and these in turn need rows
// one step further out. So two row steps at the top and bottom stay fixed: rows 0, 1, 11 and 12 in
// progressive mode, and up to row 3 and from row 9 in field mode. The outermost columns have no
// neighbour on one side.
INSTANTIATE_TEST_SUITE_P(
    BordersAndZeroEntries, UnchangeablePosition,
    ::testing::Values(PositionCase{Mode::kProgressive, 3, 0}, PositionCase{Mode::kProgressive, 3, 1},
                      PositionCase{Mode::kProgressive, 3, kHeight - 2}, PositionCase{Mode::kProgressive, 3, kHeight - 1},
                      PositionCase{Mode::kProgressive, 0, 6}, PositionCase{Mode::kProgressive, kWidth - 1, 6},
                      PositionCase{Mode::kField, 3, 2}, PositionCase{Mode::kField, 3, 3},
                      PositionCase{Mode::kField, 3, kHeight - 4}, PositionCase{Mode::kField, 3, kHeight - 3},
                      PositionCase{Mode::kField, 0, 6}, PositionCase{Mode::kField, kWidth - 1, 6}));

// Counterpart of the positions above: one row further in, the same impulse must be replaced.
// Together they fix the limits exactly.
TEST(MedianPass, ChangeableRowsNextToTheZeroEntriesAreReplaced) {
    // The first and last rows that can change, in each mode.
    const std::vector<std::tuple<Mode, int32_t>> cases = {
        {Mode::kProgressive, 2}, {Mode::kProgressive, kHeight - 3}, {Mode::kField, 4}, {Mode::kField, kHeight - 5}};
    for (const auto& [mode, row] : cases) {
        PassFixture fixture;
        TestImage source = TaggedField();
        source.SetLuma(3, row, kBright);
        const TestImage target = fixture.Run(source, mode);
        EXPECT_TRUE(target.at(3, row) == source.at(4, row)) << "row " << row;
    }
}

// The offsets 0, 0 stand for a streak pixel that is its own median and stays.
struct StreakCase {
    const char* name;
    int16_t luma;
    Window window;
    Mode mode;
    int32_t source_dx;
    int32_t source_drow;
};

class HorizontalStreak : public ::testing::TestWithParam<StreakCase> {};

// A whole row is bright or dark. The cross holds three streak pixels out of five, so the streak
// luma is the median and the streak survives. The 3x3 window holds three out of nine, so the fifth
// in rank is a field pixel and the streak goes.
TEST_P(HorizontalStreak, EveryInnerPixelTakesTheSameNeighbour) {
    const StreakCase& c = GetParam();
    PassFixture fixture;
    fixture.SetWindow(c.window);
    TestImage source = TaggedField();
    const int32_t row = 6;
    for (int32_t x = 0; x < kWidth; ++x) {
        source.SetLuma(x, row, c.luma);
    }
    const TestImage target = fixture.Run(source, c.mode);
    const int32_t d = RowStep(c.mode);
    std::vector<std::pair<int32_t, int32_t>> changed;
    // Columns 0 and 6 are streak pixels too, but lie on the border and must be copied.
    for (int32_t x = 1; x < kWidth - 1; ++x) {
        const Pixel& expected = source.at(x + c.source_dx, row + c.source_drow * d);
        EXPECT_TRUE(target.at(x, row) == expected) << "column " << x;
        // A pixel that is its own median doesn't differ from the source and so must not be listed.
        if (c.source_dx != 0 || c.source_drow != 0) {
            changed.emplace_back(x, row);
        }
    }
    ExpectCopiedExcept(source, target, changed);
}

// The dark streak in the cross window takes the pixel to its right, which has the same luma of
// 500. Only the colour changes there, and it still counts as a change.
INSTANTIATE_TEST_SUITE_P(
    BothWindowsBothModes, HorizontalStreak,
    ::testing::Values(StreakCase{"BrightCrossProgressive", kBright, Window::kCross, Mode::kProgressive, 0, 0},
                      StreakCase{"BrightCrossField", kBright, Window::kCross, Mode::kField, 0, 0},
                      StreakCase{"Bright3x3Progressive", kBright, Window::k3x3, Mode::kProgressive, 0, 1},
                      StreakCase{"Bright3x3Field", kBright, Window::k3x3, Mode::kField, 0, 1},
                      StreakCase{"DarkCrossProgressive", kDark, Window::kCross, Mode::kProgressive, 1, 0},
                      StreakCase{"DarkCrossField", kDark, Window::kCross, Mode::kField, 1, 0},
                      StreakCase{"Dark3x3Progressive", kDark, Window::k3x3, Mode::kProgressive, 0, -1},
                      StreakCase{"Dark3x3Field", kDark, Window::k3x3, Mode::kField, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// With neighbouring rows, 6 and 7 both have 2 * 1500 - 1000 - 1500 = 500: the same sign, so
// neither alternates. Two rows apart, each bright pixel sees only field pixels and gets 1000, with
// -500 on either side.
TEST(MedianPass, TwoRowSpikeSurvivesProgressiveButNotFieldMode) {
    TestImage source = TaggedField();
    source.SetLuma(3, 6, kBright);
    source.SetLuma(3, 7, kBright);
    PassFixture fixture;
    ExpectCopiedExcept(source, fixture.Run(source, Mode::kProgressive), {});

    const TestImage field = fixture.Run(source, Mode::kField);
    EXPECT_TRUE(field.at(3, 6) == source.at(4, 6));
    EXPECT_TRUE(field.at(3, 7) == source.at(4, 7));
    ExpectCopiedExcept(source, field, {{3, 6}, {3, 7}});
}

// The pixel's own luma is the median in both rounds, so the test is about which of three equal
// pixels ends up in the middle.
TEST(MedianPass, EqualLumasAreNeverExchanged) {
    // Cross window lumas above, left, itself, right, below: L, B, B, B, L.
    for (const int16_t luma : {kBright, kDark}) {
        TestImage source = TaggedField();
        for (int32_t x = 2; x <= 4; ++x) {
            source.SetLuma(x, 6, luma);
        }
        PassFixture fixture;
        const TestImage target = fixture.Run(source, Mode::kProgressive);
        // For 1000, 1500, 1500, 1500, 1000 that is the pixel itself, for 1000, 500, 500, 500, 1000
        // the one to its right.
        if (luma > kField) {
            EXPECT_TRUE(target.at(3, 6) == source.at(3, 6));
        } else {
            EXPECT_TRUE(target.at(3, 6) == source.at(4, 6));
        }
    }
}

// A candidate (its second difference large and alternating) whose window
// ranks it in the middle keeps its own pixel and is not counted, while the
// same candidate with a neighbour column that ranks in the middle instead
// is. The neighbour columns are straight ramps down the column (no second
// difference), so only the candidate is examined.
struct OwnMedianCase {
    // The lumas are those at the candidate's row; a step other than 0 makes the column a ramp.
    const char* name;
    Window window;
    int16_t left_luma;         // at the candidate's row; the left column steps by left_step per row
    int16_t left_step;
    int16_t right_luma;
    int16_t right_step;
    // Expected count, 0 or 1.
    int64_t replaced;
};

class CandidateCount : public ::testing::TestWithParam<OwnMedianCase> {};

// Being examined isn't enough to be counted: the median must come from another pixel.
TEST_P(CandidateCount, CountsOnlyCandidatesThatTookAnotherPixel) {
    const OwnMedianCase& c = GetParam();
    constexpr int32_t x = 3;
    constexpr int32_t y = 6;
    constexpr int16_t kCandidate = 1800;  // second difference 1600 over a field of 1000
    PassFixture fixture;
    fixture.SetWindow(c.window);
    TestImage source = TaggedField();
    // The ramps cover the full height, since a bend anywhere would give a second difference and
    // perhaps another candidate. The steepest runs from -2500 to 5900 and stays within int16.
    for (int32_t row = 0; row < kHeight; ++row) {
        source.SetLuma(x - 1, row, static_cast<int16_t>(c.left_luma + c.left_step * (row - y)));
        source.SetLuma(x + 1, row, static_cast<int16_t>(c.right_luma + c.right_step * (row - y)));
    }
    source.SetLuma(x, y, kCandidate);

    const TestImage target = fixture.Run(source, Mode::kProgressive);

    EXPECT_EQ(fixture.last_replaced(), c.replaced);
    // The pixel is unchanged exactly when nothing was counted; the colour tags make a taken pixel
    // differ from the candidate.
    EXPECT_EQ(target.at(x, y) == source.at(x, y), c.replaced == 0);
    ExpectCopiedExcept(source, target, c.replaced == 0 ? std::vector<std::pair<int32_t, int32_t>>{}
                                                       : std::vector<std::pair<int32_t, int32_t>>{{x, y}});
}

// Cross: above 1000, left, 1800, right, below 1000. 3x3: the columns at
// rows y - 1 to y + 1 besides 1000, 1800, 1000 in the middle.
INSTANTIATE_TEST_SUITE_P(
    BothWindows, CandidateCount,
    ::testing::Values(OwnMedianCase{"CrossOwnMedian", Window::kCross, 2000, 0, 2500, 0, 0},
                      OwnMedianCase{"CrossRightIsMedian", Window::kCross, 2000, 0, 1700, 0, 1},
                      OwnMedianCase{"ThreeByThreeOwnMedian", Window::k3x3, 2000, 0, 1700, 700, 0},
                      OwnMedianCase{"ThreeByThreeLeftIsMedian", Window::k3x3, 1700, 0, 1700, 700, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The slider counts in tens of luma: 40 stands for a threshold of 400 and 100 for 1000.
struct ThresholdCase {
    int32_t threshold_slider;
    int16_t impulse_step;  // luma above the field
    bool replaced;
};

class MedianThreshold : public ::testing::TestWithParam<ThresholdCase> {};

// The magnitude must be above the threshold, not equal to it. A step of 200 gives 400 and stays at
// slider 40, while 201 gives 402 and is replaced. At threshold 0 a step of -1 is enough, since its
// magnitude is 2.
TEST_P(MedianThreshold, OnlyMagnitudesAboveItAreExamined) {
    const ThresholdCase& c = GetParam();
    PassFixture fixture(c.threshold_slider);
    TestImage source = TaggedField();
    source.SetLuma(3, 6, static_cast<int16_t>(kField + c.impulse_step));
    const TestImage target = fixture.Run(source, Mode::kProgressive);
    EXPECT_EQ(!(target.at(3, 6) == source.at(3, 6)), c.replaced);
}

// The second difference of the impulse is twice its step: 400 equals the
// default median threshold of 400.
INSTANTIATE_TEST_SUITE_P(AtAndAroundEquality, MedianThreshold,
                         ::testing::Values(ThresholdCase{40, 200, false}, ThresholdCase{40, 201, true},
                                           ThresholdCase{0, 1, true}, ThresholdCase{0, -1, true},
                                           ThresholdCase{100, 500, false}, ThresholdCase{100, 501, true}));

TEST(MedianPass, ZeroThresholdTakesEveryAlternatingPixel) {
    // A one-luma zig-zag down the middle column: every examined pixel of it
    // alternates with both neighbours and takes the pixel to its right.
    PassFixture fixture(0);
    // Nine rows leave rows 2 to 6 changeable, hence the count of 5 below.
    TestImage source = TaggedField(5, 9, 5);
    for (int32_t y = 0; y < 9; ++y) {
        // Lumas alternate between 1000 and 1001, which gives second differences of -2 in even rows
        // and 2 in odd ones.
        source.SetLuma(2, y, static_cast<int16_t>(kField + (y % 2)));
    }
    const TestImage target = fixture.Run(source, Mode::kProgressive);
    std::vector<std::pair<int32_t, int32_t>> changed;
    for (int32_t y = 2; y <= 6; ++y) {
        EXPECT_TRUE(target.at(2, y) == source.at(3, y)) << "row " << y;
        changed.emplace_back(2, y);
    }
    ExpectCopiedExcept(source, target, changed);
    EXPECT_EQ(fixture.last_replaced(), 5);
}

// The differences have opposite directions: prev is the source minus the first, next the source
// plus the second. With 120 and -120 both neighbours are 1380 against a source of 1500.
struct GateCase {
    const char* name;
    int32_t prev_difference;
    int32_t next_difference;
    bool replaced;
};

class TemporalGate : public ::testing::TestWithParam<GateCase> {};

// A single close neighbour is enough to stop the pixel, and close means a distance below the
// threshold: 119 stops it, 120 doesn't. The sign of the difference has no influence.
TEST_P(TemporalGate, StopsPixelsCloseToEitherNeighbour) {
    const GateCase& c = GetParam();
    PassFixture fixture;  // temporal threshold 120
    fixture.SetUseNeighbours(true);
    TestImage source = TaggedField();
    source.SetLuma(3, 6, kBright);
    // Copies of the source, so the neighbours differ from it at the examined pixel alone.
    TestImage prev = source;
    TestImage next = source;
    prev.SetLuma(3, 6, static_cast<int16_t>(kBright - c.prev_difference));
    next.SetLuma(3, 6, static_cast<int16_t>(kBright + c.next_difference));
    const TestImage target = fixture.Run(source, Mode::kProgressive, &prev, &next);
    EXPECT_EQ(!(target.at(3, 6) == source.at(3, 6)), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Threshold120, TemporalGate,
    ::testing::Values(GateCase{"BothFar", 500, -500, true}, GateCase{"BothAtThreshold", 120, -120, true},
                      GateCase{"PrevJustBelow", 119, 500, false}, GateCase{"NextJustBelow", -500, 119, false},
                      GateCase{"BothIdentical", 0, 0, false}, GateCase{"PrevNegativeBelow", -119, 500, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The source serves as both neighbours, so each distance is 0, which isn't below a threshold of 0.
// The fixture's slider value of 0 brings the temporal threshold to 0 as well.
TEST(MedianPass, ZeroThresholdGateStopsNothingEvenForIdenticalNeighbours) {
    PassFixture fixture(0);
    fixture.SetUseNeighbours(true);
    TestImage source = TaggedField();
    source.SetLuma(3, 6, kBright);
    const TestImage target = fixture.Run(source, Mode::kProgressive, &source, &source);
    EXPECT_TRUE(target.at(3, 6) == source.at(4, 6));
}

// SetUseNeighbours isn't called, so the gate is off although the pass is handed neighbour images.
TEST(MedianPass, GateOffIgnoresTheNeighbours) {
    PassFixture fixture;
    TestImage source = TaggedField();
    source.SetLuma(3, 6, kBright);
    // Identical neighbours would stop the pixel if the gate looked at them.
    const TestImage target = fixture.Run(source, Mode::kProgressive, &source, &source);
    EXPECT_TRUE(target.at(3, 6) == source.at(4, 6));
}

// In wider arithmetic the signs would be minus, plus, minus and row 3 would be replaced. Wrapped
// to 16 bits, 80000 becomes 80000 - 65536 = 14464. Rows 1 and 5 have 20000, also positive, so no
// row of the column alternates.
TEST(MedianPass, SecondDifferencesWrapModulo65536) {
    // Rows 2..4 give -60000, 80000, -60000, stored as 5536, 14464, 5536: all
    // positive, so row 3 does not alternate and stays.
    const std::vector<int16_t> column = {0, 0, -20000, 20000, -20000, 0, 0};
    PassFixture fixture;
    TestImage source = TestImage::FlatLuma(3, 7, 0);
    source.TagColours();
    for (int32_t y = 0; y < 7; ++y) {
        source.SetLuma(1, y, column[static_cast<size_t>(y)]);
    }
    ExpectCopiedExcept(source, fixture.Run(source, Mode::kProgressive), {});
}

// `changes` says whether the frame is large enough for its middle pixel to be replaced.
struct SmallFrameCase {
    int32_t width;
    int32_t height;
    Mode mode;
    bool changes;
};

class SmallFrame : public ::testing::TestWithParam<SmallFrameCase> {};

// The smallest frame that can change has 3 columns and four row steps plus one row: 5 rows in
// progressive mode, 9 in field mode. In the case of 5 by 8 in field mode the impulse is in row 4,
// and the row 8 it would need doesn't exist.
TEST_P(SmallFrame, ChangesOnlyWhenAPixelIsChangeable) {
    const SmallFrameCase& c = GetParam();
    TestImage source = TaggedField(c.width, c.height, c.width + 2);
    // An impulse in the middle, which changes wherever the middle can.
    source.SetLuma(c.width / 2, c.height / 2, kBright);
    for (Window window : {Window::kCross, Window::k3x3}) {
        PassFixture fixture;
        fixture.SetWindow(window);
        const TestImage target = fixture.Run(source, c.mode);
        EXPECT_EQ(DifferingPixels(source, target).empty(), !c.changes);
        // Called for the size and the padding here; the line above settles whether anything
        // changed.
        ExpectCopiedExcept(source, target, DifferingPixels(source, target));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, SmallFrame,
    ::testing::Values(SmallFrameCase{1, 9, Mode::kProgressive, false}, SmallFrameCase{2, 9, Mode::kProgressive, false},
                      SmallFrameCase{1, 1, Mode::kProgressive, false}, SmallFrameCase{5, 1, Mode::kProgressive, false},
                      SmallFrameCase{5, 4, Mode::kProgressive, false}, SmallFrameCase{5, 8, Mode::kField, false},
                      SmallFrameCase{5, 2, Mode::kField, false}, SmallFrameCase{3, 5, Mode::kProgressive, true},
                      SmallFrameCase{3, 9, Mode::kField, true}));

// A zero or negative dimension must end the pass before its first write. The buffers still hold
// two rows at a stride of 8, so a write near the start would land inside them and be seen.
TEST(MedianPass, FrameWithNoColumnOrNoRowWritesNothing) {
    for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {5, 0}, {-1, 5}}) {
        PassFixture fixture;
        std::vector<Pixel> target(16, kUnwrittenPixel);
        const std::vector<Pixel> source(16, Pixel{1, 2, 3});
        // Pass takes the geometry and raw pointers directly, which allows sizes that describe no
        // image.
        fixture.Pass(FrameGeometry{width, height, 8}, source.data(), target.data(), Mode::kProgressive);
        for (const Pixel& pixel : target) {
            EXPECT_TRUE(pixel == kUnwrittenPixel);
        }
    }
}

TEST(MedianPass, DecisionsReadOnlyTheSource) {
    // Two impulses in one column two rows apart: replacing the first must
    // not change the decision on the second (both alternate in the source).
    PassFixture fixture;
    // Rows 4 to 8 have second differences of -500, 1000, -1000, 1000 and -500. Row 6 between the
    // impulses is therefore a candidate too, but its median is again 1000.
    TestImage source = TaggedField();
    source.SetLuma(3, 5, kBright);
    source.SetLuma(3, 7, kBright);
    const TestImage target = fixture.Run(source, Mode::kProgressive);
    EXPECT_TRUE(target.at(3, 5) == source.at(4, 5));
    EXPECT_TRUE(target.at(3, 7) == source.at(4, 7));
}

}  // namespace
}  // namespace medianfilter::testing
