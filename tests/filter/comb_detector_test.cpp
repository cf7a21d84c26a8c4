/*
 * Checks CountCombs and CountCombsRaw on small synthetic pictures whose counts can be worked out
 * by hand. Both rest on the vertical second difference of luma, twice a row minus the rows above
 * and below it. The raw count takes inner rows where its magnitude exceeds the comb level; the
 * other also wants the two rows on either side to exceed it, with signs alternating through all
 * five. The fixture marks the comb map before a test and hands over its current comb_level with
 * each count, so a test sets the level first and reads the map afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "filter/comb_detector.h"
#include "tests/filter/comb_frames.h"

namespace medianfilter::testing {
namespace {

// Differs from 0 and from the magnitudes the tests expect in the map, so a slot still holding it
// was not written.
constexpr int16_t kMapSentinel = 0x2222;
constexpr int32_t kDefaultCombLevel = 750;
// Big enough for every frame of these tests.
constexpr FrameGeometry kBufferGeometry{64, 64, 64};

// Work buffers whose comb map starts out marked, so that a test can tell
// what a count wrote.
class CombDetector : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Ensure(buffers, kBufferGeometry, CombMapNeed::kNeeded));
        // Marks the whole allocation, not just one frame's area, so that writes into padding or
        // below the last row show up too.
        std::fill_n(buffers.comb_map, buffers.comb_map_slots, Pixel{kMapSentinel, kMapSentinel, kMapSentinel});
    }
    void TearDown() override { Release(buffers); }

    // With `show` off the job carries a null map, although the buffers still own one; that is how
    // a count is told not to draw.
    int32_t Count(const FrameGeometry& geometry, const Pixel* image, bool raw, bool show) {
        const CombCountJob job{image, geometry, comb_level, &buffers, show ? buffers.comb_map : nullptr};
        return raw ? CountCombsRaw(job) : CountCombs(job);
    }
    int32_t Count(const TestImage& image, bool raw, bool show) { return Count(image.geometry(), image.data(), raw, show); }
    int16_t MapLuma(const TestImage& image, int32_t x, int32_t y) const {
        return buffers.comb_map[PixelIndex(image.geometry(), x, y)].y;
    }
    // The map luma of every row of column x.
    std::vector<int16_t> MapColumn(const TestImage& image, int32_t x) const {
        std::vector<int16_t> column;
        for (int32_t y = 0; y < image.geometry().height; ++y) {
            column.push_back(MapLuma(image, x, y));
        }
        return column;
    }
    // Looks at all three components of each slot, so a stray write to a colour difference is
    // caught as well.
    bool MapUntouched() const {
        return std::all_of(buffers.comb_map, buffers.comb_map + buffers.comb_map_slots, [](const Pixel& p) {
            return p.y == kMapSentinel && p.cb == kMapSentinel && p.cr == kMapSentinel;
        });
    }

    WorkBuffers buffers{};
    // Read afresh by each Count call, so a test may change it between counts; each test gets a new
    // fixture and starts from the default again.
    int32_t comb_level = kDefaultCombLevel;
};

TEST_F(CombDetector, PerfectCombCountsOnlyRunsOfFiveButRawCountsEveryRow) {
    const TestImage comb = PerfectComb(4, 10, 200, 600);
    // Rows 200 and 600 alternate, so inner rows differ by 2 * 600 - 200 - 200 = 800 or by -800.
    // Only rows 3 to 6 have two such rows on both sides: 4 rows by 4 columns is 16. The map holds
    // the magnitude, hence 800 for both signs.
    EXPECT_EQ(Count(comb, false, true), 16);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(MapColumn(comb, x), (std::vector<int16_t>{0, 0, 0, 800, 800, 800, 800, 0, 0, 0})) << x;
    }
    // Raw needs no neighbours, so rows 1 to 8 count: 8 by 4 is 32. The map is not marked again in
    // between, so this count must overwrite the zeros of the previous one.
    EXPECT_EQ(Count(comb, true, true), 32);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(MapColumn(comb, x), (std::vector<int16_t>{0, 800, 800, 800, 800, 800, 800, 800, 800, 0})) << x;
    }
    // The level must be exceeded, not just reached, so a magnitude of exactly 800 no longer
    // counts.
    comb_level = 800;
    EXPECT_EQ(Count(comb, false, false), 0);
    EXPECT_EQ(Count(comb, true, false), 0);
}

TEST_F(CombDetector, SingleBrightRowCountsOnlyRaw) {
    TestImage image = TestImage::FlatLuma(3, 11, 1000);
    for (int32_t x = 0; x < 3; ++x) {
        image.SetLuma(x, 5, 2000);
    }
    EXPECT_EQ(Count(image, false, true), 0);
    EXPECT_EQ(MapColumn(image, 1), std::vector<int16_t>(11, 0));
    // Rows 4 and 6 give 2 * 1000 - 1000 - 2000 = -1000 and row 5 gives 2000: three rows in three
    // columns. Rows 3 and 7 are flat, so no run of five exists for the filtered count.
    EXPECT_EQ(Count(image, true, true), 9);
    EXPECT_EQ(MapColumn(image, 1), (std::vector<int16_t>{0, 0, 0, 0, 1000, 2000, 1000, 0, 0, 0, 0}));
}

TEST_F(CombDetector, FlatAndGradedColumnsNeverCount) {
    TestImage graded = TestImage::FlatLuma(4, 20, 0);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            graded.SetLuma(x, y, static_cast<int16_t>(1000 * y - 9000));
        }
    }
    // A steady slope has second difference 0, which does not exceed even a level of 0.
    comb_level = 0;
    EXPECT_EQ(Count(graded, false, false), 0);
    EXPECT_EQ(Count(graded, true, false), 0);
}

// On a perfect comb the raw count loses one row at each end and the filtered one three, so a
// column gives height - 2 and height - 6, or 0 where that is negative.
struct HeightCase {
    int32_t height;
    int32_t combs;
    int32_t raw_combs;
};

class CombHeights : public CombDetector, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(CombHeights, ShortFramesCountOnlyTheirMiddleRows) {
    const HeightCase& c = GetParam();
    const TestImage comb = PerfectComb(1, c.height, 200, 600);
    EXPECT_EQ(Count(comb, false, true), c.combs);
    if (c.height == 7) {
        EXPECT_EQ(MapColumn(comb, 0), (std::vector<int16_t>{0, 0, 0, 800, 0, 0, 0}));
    }
    EXPECT_EQ(Count(comb, true, true), c.raw_combs);
    if (c.height == 3) {
        EXPECT_EQ(MapColumn(comb, 0), (std::vector<int16_t>{0, 800, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(OneColumn, CombHeights,
                         ::testing::Values(HeightCase{1, 0, 0}, HeightCase{2, 0, 0}, HeightCase{3, 0, 1},
                                           HeightCase{6, 0, 4}, HeightCase{7, 1, 5}, HeightCase{8, 2, 6}));

TEST_F(CombDetector, HeightOneAndTwoStillClearTheEndRowsOfTheMap) {
    for (const int32_t height : {1, 2}) {
        const TestImage image = TestImage::FlatLuma(2, height, 100);
        EXPECT_EQ(Count(image, false, true), 0);
        for (int32_t x = 0; x < 2; ++x) {
            // At height 1 both checks look at the same row, which is the first and the last at
            // once.
            EXPECT_EQ(MapLuma(image, x, 0), 0);
            EXPECT_EQ(MapLuma(image, x, height - 1), 0);
        }
    }
}

TEST_F(CombDetector, NoColumnOrNoRowTouchesNothing) {
    for (const FrameGeometry geometry : {FrameGeometry{0, 10, 4}, FrameGeometry{-2, 10, 4}, FrameGeometry{4, 0, 4}}) {
        const std::vector<Pixel> image(64, Pixel{100, 0, 0});
        EXPECT_EQ(Count(geometry, image.data(), false, true), 0);
        EXPECT_EQ(Count(geometry, image.data(), true, true), 0);
        EXPECT_TRUE(MapUntouched());
    }
}

struct MiddleRowCase {
    const char* name;
    int32_t comb_level;
    int32_t middle_difference;  // second difference at row 5 of an alternating run over rows 1..9
    int32_t combs;              // rows 3..7 can count
    int32_t raw_combs;          // rows 1..9 can count
    int16_t middle_map;
};

class MiddleRow : public CombDetector, public ::testing::WithParamInterface<MiddleRowCase> {};

TEST_P(MiddleRow, DecidesItsWholeFiveRowNeighbourhood) {
    const MiddleRowCase& c = GetParam();
    comb_level = c.comb_level;
    std::vector<int32_t> differences = AlternatingDifferences(9, 20000);  // rows 1..9; row 5 is positive
    // Index 0 stands for row 1, so index 4 is row 5. That row lies in the five-row neighbourhood
    // of rows 3 to 7, the only ones the filtered count can take here, so it alone decides between
    // 0 and 5.
    differences[4] = c.middle_difference;
    TestImage image = TestImage::FlatLuma(1, 11, 0, 3);
    SetColumn(image, 0, ColumnWithSecondDifferences(differences));
    EXPECT_EQ(Count(image, false, true), c.combs);
    // When row 5 spoils the run the filtered map shows 0 there, even if the raw map below still
    // shows its magnitude, as in the WrongSign case.
    EXPECT_EQ(MapLuma(image, 0, 5), c.combs > 0 ? c.middle_map : 0);
    EXPECT_EQ(Count(image, true, true), c.raw_combs);
    EXPECT_EQ(MapLuma(image, 0, 5), c.middle_map);
    EXPECT_EQ(image.at(1, 5).y, kPaddingPixel.y);
}

INSTANTIATE_TEST_SUITE_P(
    EqualityAndWrapAround, MiddleRow,
    ::testing::Values(
        // A magnitude equal to the level fails in the filters and the count.
        MiddleRowCase{"EqualToLevel", 750, 750, 0, 8, 0}, MiddleRowCase{"OneAboveLevel", 750, 751, 5, 9, 751},
        MiddleRowCase{"LargestPositive", 750, 32767, 5, 9, 32767},
        // A negative middle breaks the alternation of the positive row 5.
        MiddleRowCase{"WrongSign", 750, -32767, 0, 9, 32767},
        MiddleRowCase{"ZeroLevelZeroDifference", 0, 0, 0, 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CombDetector, MinusThirtyTwoThousandSevenHundredSixtyEightIsNeverCountedButLetsNeighboursCount) {
    // Lumas 16384, 0, 16384 around row 5 give exactly -32768 there.
    std::vector<int32_t> differences = AlternatingDifferences(9, -20000);  // row 5 negative
    differences[4] = -32768;
    TestImage image = TestImage::FlatLuma(1, 11, 0);
    SetColumn(image, 0, ColumnWithSecondDifferences(differences));
    // Computed wide and then cut to sixteen bits, because the lumas of such a column may have
    // wrapped; this confirms that the input really hits the value under test.
    const int32_t wide = 2 * image.at(0, 5).y - image.at(0, 4).y - image.at(0, 6).y;
    ASSERT_EQ(static_cast<int16_t>(static_cast<uint16_t>(wide)), -32768);
    // The magnitude 32768 does not fit in sixteen bits, so row 5 is left out, yet its negative
    // sign still completes the alternation for the rows around it.
    EXPECT_EQ(Count(image, false, true), 4);  // rows 3, 4, 6, 7
    EXPECT_EQ(MapColumn(image, 0), (std::vector<int16_t>{0, 0, 0, 20000, 20000, 0, 20000, 20000, 0, 0, 0}));
    EXPECT_EQ(Count(image, true, true), 8);
    EXPECT_EQ(MapLuma(image, 0, 5), 0);

    comb_level = 0;
    const TestImage literal = [] {
        TestImage column = TestImage::FlatLuma(1, 3, 16384);
        column.SetLuma(0, 1, 0);
        return column;
    }();
    EXPECT_EQ(Count(literal, true, true), 0);
}

TEST_F(CombDetector, ZeroLevelCountsEveryNonZeroDifference) {
    comb_level = 0;
    const std::vector<int32_t> differences = {1, -1, 0, 5, 32767, -32767, -2, 0, 3};
    TestImage image = TestImage::FlatLuma(2, 11, 0);
    SetColumn(image, 0, ColumnWithSecondDifferences(differences));
    SetColumn(image, 1, ColumnWithSecondDifferences(differences));
    // Seven of the nine differences are not 0, both ends of the symmetric range among them, in
    // each of two columns.
    EXPECT_EQ(Count(image, true, false), 2 * 7);
}

TEST_F(CombDetector, ShowOffLeavesTheMapAndShowOnWritesOnlyLumaInUse) {
    // Width 4 with stride 6 leaves two padding columns, which the map shares because it is indexed
    // with the image's geometry.
    const TestImage comb = PerfectComb(4, 10, 200, 600, 6);
    Count(comb, false, false);
    Count(comb, true, false);
    EXPECT_TRUE(MapUntouched());

    Count(comb, false, true);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const Pixel& slot = buffers.comb_map[PixelIndex(comb.geometry(), x, y)];
            EXPECT_EQ(slot.cb, kMapSentinel);
            EXPECT_EQ(slot.cr, kMapSentinel);
            if (x >= 4) {
                EXPECT_EQ(slot.y, kMapSentinel) << "padding column " << x;
            }
        }
    }
    // The first slot of the row after the last one: drawing must stop at the frame's height
    // although the buffer goes on.
    EXPECT_EQ(buffers.comb_map[PixelIndex(comb.geometry(), 0, 10)].y, kMapSentinel);
}

}  // namespace
}  // namespace medianfilter::testing
