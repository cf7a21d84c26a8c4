// The cross window's ranking at every vector level against the reference
// on every pattern of ties and order that a candidate's five lumas can
// have: which of several equal lumas the plain pass's exchange ranking
// leaves in the middle decides whose colours the pixel takes.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "filter/kernels.h"
#include "tests/filter/kernel_levels.h"
#include "tests/support/cross_tie_frame.h"

namespace medianfilter::testing {
namespace {

using test_support::CrossCell;
using test_support::CrossDigits;
using test_support::CrossLumaRange;
using test_support::CrossTieFrame;

// Lumas straddling zero, at both ends of the 16-bit range, and spread so
// wide that the second differences wrap around.
constexpr std::array<CrossLumaRange, 4> kRanges = {
    {{-7000, 1000}, {INT16_MIN, 1}, {INT16_MAX - 15, 1}, {-30000, 4000}}};
constexpr std::array<PassRows, 2> kRowSteps = {kAdjacentRows, kFieldRows};
// Rows of one candidate and rows of more than two vectors' worth.
constexpr std::array<int32_t, 3> kCellsPerRow = {1, 7, 40};

int32_t RowStepOf(PassRows rows) {
    return rows == kFieldRows ? 2 : 1;
}

// The plain pass's rule: position i takes the smaller luma of every later
// position, equal lumas never move.
int32_t ExchangeRankedMiddle(const CrossDigits& digits) {
    std::array<int32_t, test_support::kCrossCellPositions> positions = {0, 1, 2, 3, 4};
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        for (size_t j = i + 1; j < positions.size(); ++j) {
            if (digits[static_cast<size_t>(positions[i])] > digits[static_cast<size_t>(positions[j])]) {
                std::swap(positions[i], positions[j]);
            }
        }
    }
    return positions[positions.size() / 2];
}

Pixel CellPixel(const PlacedImage& image, const CrossCell& cell, int32_t position, int32_t row_step) {
    constexpr std::array<std::array<int32_t, 2>, test_support::kCrossCellPositions> kOffsets = {
        {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}};
    const auto& offset = kOffsets[static_cast<size_t>(position)];
    return image.at(cell.x + offset[0], cell.y + offset[1] * row_step);
}

// The frame itself: every cell a candidate of the reference, which gives it
// the pixel the exchange ranking puts in the middle.
TEST(CrossTieFrame, EveryCellIsRankedByTheReferenceAsTheExchangesRankIt) {
    for (PassRows rows : kRowSteps) {
        const int32_t row_step = RowStepOf(rows);
        const CrossTieFrame frame = test_support::LayOutCrossTies(row_step, kCellsPerRow.back());
        PlacedImage source(frame.geometry, Placement::kFlush);
        test_support::PaintCrossTies(frame, row_step, kRanges[0], source.data());
        const PassOutcome outcome = RunMedianKernel(ScalarKernels().median_pass[kCrossWindow][rows][kNoGate], source,
                                                    nullptr, nullptr, test_support::kCrossTieThreshold, 0,
                                                    Placement::kFlush);
        int32_t wrong = 0;
        for (const CrossCell& cell : frame.cells) {
            const Pixel expected = CellPixel(source, cell, ExchangeRankedMiddle(cell.digits), row_step);
            const Pixel actual = outcome.target[static_cast<size_t>(PixelIndex(frame.geometry, cell.x, cell.y))];
            if (!(actual == expected) && ++wrong <= 3) {
                ADD_FAILURE() << "row step " << row_step << ": cell at " << cell.x << "," << cell.y
                              << " not given its exchange-ranked middle";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

class CrossTiesLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        table_ = SelectKernels(GetParam());
    }

    KernelTable reference_ = ScalarKernels();
    KernelTable table_{};
};

TEST_P(CrossTiesLevel, EveryPatternOfTiesMatchesTheReference) {
    for (PassRows rows : kRowSteps) {
        const int32_t row_step = RowStepOf(rows);
        for (int32_t cells_per_row : kCellsPerRow) {
            const CrossTieFrame frame = test_support::LayOutCrossTies(row_step, cells_per_row);
            for (const CrossLumaRange& range : kRanges) {
                PlacedImage source(frame.geometry, Placement::kFlush);
                test_support::PaintCrossTies(frame, row_step, range, source.data());
                for (MedianPassKernel kernel : {table_.median_pass[kCrossWindow][rows][kNoGate],
                                                table_.median_pass[kCrossWindow][rows][kWithGate]}) {
                    const PassOutcome expected =
                        RunMedianKernel(reference_.median_pass[kCrossWindow][rows][kNoGate], source, nullptr,
                                        nullptr, test_support::kCrossTieThreshold, 0, Placement::kOffset2);
                    // The gated kernel with a threshold of 0 stops nothing:
                    // the neighbours are the frame itself.
                    const PassOutcome actual = RunMedianKernel(kernel, source, &source, &source,
                                                               test_support::kCrossTieThreshold, 0,
                                                               Placement::kOffset2);
                    const std::string difference = FirstDifference(expected.target, actual.target, frame.geometry);
                    EXPECT_TRUE(difference.empty() && expected.replaced == actual.replaced)
                        << CpuLevelName(GetParam()) << ", row step " << row_step << ", " << cells_per_row
                        << " cells a row, lumas from " << range.base << " by " << range.scale << ": "
                        << (difference.empty() ? "same pixels" : "first difference at " + difference)
                        << ", replaced " << actual.replaced << " instead of " << expected.replaced;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CrossTiesLevel, ::testing::ValuesIn(kVectorLevels),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
