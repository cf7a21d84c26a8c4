#pragma once

// A frame whose candidates' five-point crosses take every pattern of ties
// and order that five lumas can have, so that a kernel's ranking can be
// held against the reference's exchange ranking on each of them: which of
// several equal lumas ends in the middle shows in the colours, as every
// pixel has colours of its own.

#include <array>
#include <cstdint>
#include <vector>

#include "filter/pixel.h"

namespace medianfilter::test_support {

constexpr int32_t kCrossCellPositions = 5;  // above, left, centre, right, below

// The lumas of one cross as digits 0 to 4, in the window's order.
using CrossDigits = std::array<int32_t, kCrossCellPositions>;

// Where the lumas of a frame lie: digit k is base + scale * (2^k - 1), so
// that the centre's second difference is zero only when the centre and
// the lumas above and below it are all equal. Those patterns are left
// out: no pixel with them is ever a candidate.
struct CrossLumaRange {
    int32_t base;
    int32_t scale;
};

struct CrossCell {
    int32_t x;
    int32_t y;
    CrossDigits digits;
};

struct CrossTieFrame {
    FrameGeometry geometry;
    std::vector<CrossCell> cells;  // every pattern once, each a candidate at the threshold below
};

// A median threshold that each cell's centre passes.
constexpr int32_t kCrossTieThreshold = 0;

// The layout for a row step (1 or 2) with this many cells a row: one cell
// every three columns, the last one's right pixel in the last column, and
// each row of cells with its own 4 * row_step + 1 rows.
CrossTieFrame LayOutCrossTies(int32_t row_step, int32_t cells_per_row);

// Paints the frame into `image` (pixel (x, y) at y * stride + x): the cells'
// crosses, rows 2 * row_step above and below them that make their second
// differences alternate, and flat lumas everywhere else.
void PaintCrossTies(const CrossTieFrame& frame, int32_t row_step, const CrossLumaRange& range, Pixel* image);

}  // namespace medianfilter::test_support
