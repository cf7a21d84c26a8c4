/*
 * Filters a frame column by column: each inner column first gets its vertical second differences,
 * then each of its rows is copied or takes the middle-luma pixel of its window. The border, one
 * row step at top and bottom and one column at each side, is copied. A pixel is ranked only if the
 * temporal gate lets it through and its second difference marks an isolated impulse. The
 * difference column is shared scratch, refilled before each column's decisions. Decisions read the
 * source alone, so the target must be a separate image: in place, column x would see column x - 1
 * already filtered.
 */
#include "filter/median_pass.h"

#include <utility>

#include "filter/second_difference.h"

namespace medianfilter {
namespace {

constexpr int32_t kCrossWindowSize = 5;
constexpr int32_t k3x3WindowSize = 9;
constexpr int32_t kMaxWindowSize = k3x3WindowSize;

// Holds references to the caller's job and mode, so a context must not outlive the MedianPass call
// that builds it.
struct PassContext {
    const MedianPassJob& job;
    const FrameGeometry& geometry;
    const MedianPassMode& mode;
    int16_t* column_diff;
    int32_t row_step;
};

const Pixel& SourceAt(const PassContext& pass, int32_t x, int32_t y) {
    return pass.job.source[PixelIndex(pass.geometry, x, y)];
}

void CopyPixel(const PassContext& pass, int32_t x, int32_t y) {
    const int64_t index = PixelIndex(pass.geometry, x, y);
    pass.job.target[index] = pass.job.source[index];
}

void CopyWholeColumn(const PassContext& pass, int32_t x) {
    for (int32_t y = 0; y < pass.geometry.height; ++y) {
        CopyPixel(pass, x, y);
    }
}

// Rows without a neighbour on both sides get zero. As Alternates rejects zero, the next row_step
// rows inward stay unchanged too: with step 2 and height 10, only rows 4 and 5 can change.
void FillColumnDiff(const PassContext& pass, int32_t x) {
    const int32_t d = pass.row_step;
    const int32_t height = pass.geometry.height;
    int16_t* column_diff = pass.column_diff;
    for (int32_t y = 0; y < d; ++y) {
        column_diff[y] = 0;
    }
    for (int32_t y = d; y <= height - 1 - d; ++y) {
        column_diff[y] = SecondDifference(SourceAt(pass, x, y - d).y, SourceAt(pass, x, y).y, SourceAt(pass, x, y + d).y);
    }
    // In a short frame this range overlaps the first one: step 2 and height 3 give rows 0 to 1 and
    // rows 1 to 2. A height below the step would make it start at a negative row.
    for (int32_t y = height - d; y <= height - 1; ++y) {
        column_diff[y] = 0;
    }
}

// The gate keeps a pixel that is close in luma to either neighbour frame.
bool StoppedByTemporalGate(const PassContext& pass, int32_t x, int32_t y) {
    if (!pass.mode.temporal_gate) {
        return false;
    }
    // The neighbour frames are read only past the check above, so they need not be set while the
    // gate is off.
    const int64_t index = PixelIndex(pass.geometry, x, y);
    const int32_t luma = pass.job.source[index].y;
    const int32_t threshold = pass.job.temporal_threshold;
    const int32_t to_prev = luma - pass.job.prev_image[index].y;
    // The comparison is strict: with threshold 20 a difference of 19 keeps the pixel and 20 does
    // not, and threshold 0 keeps none.
    if ((to_prev < 0 ? -to_prev : to_prev) < threshold) {
        return true;
    }
    const int32_t to_next = luma - pass.job.next_image[index].y;
    return (to_next < 0 ? -to_next : to_next) < threshold;
}

// Lumas 100, 100, 200, 100, 100 at step 1 give differences -100, 200, -100 around the middle row.
// It is an impulse at threshold 150, but not at 200, since the magnitude must exceed the
// threshold.
bool IsIsolatedImpulse(const PassContext& pass, int32_t y) {
    const int16_t* column_diff = pass.column_diff;
    const int16_t centre = column_diff[y];
    if (Magnitude(centre) <= pass.job.median_threshold) {
        return false;
    }
    return Alternates(column_diff[y - pass.row_step], centre, column_diff[y + pass.row_step]);
}

// Candidates in the window's fixed order; the order decides which of several
// equal lumas wins, so it must not change.
int32_t CollectCandidates(const PassContext& pass, int32_t x, int32_t y, const Pixel** candidates) {
    const int32_t d = pass.row_step;
    if (pass.mode.window_3x3) {
        int32_t count = 0;
        for (int32_t row = y - d; row <= y + d; row += d) {
            for (int32_t column = x - 1; column <= x + 1; ++column) {
                candidates[count++] = &SourceAt(pass, column, row);
            }
        }
        return count;
    }
    candidates[0] = &SourceAt(pass, x, y - d);
    candidates[1] = &SourceAt(pass, x - 1, y);
    candidates[2] = &SourceAt(pass, x, y);
    candidates[3] = &SourceAt(pass, x + 1, y);
    candidates[4] = &SourceAt(pass, x, y + d);
    return kCrossWindowSize;
}

// Exchange ranking: position i is compared with every later position and
// takes the smaller luma; equal lumas never move.
void RankByLuma(const Pixel** candidates, int32_t count) {
    for (int32_t i = 0; i < count - 1; ++i) {
        for (int32_t j = i; j < count; ++j) {
            if (candidates[i]->y > candidates[j]->y) {
                std::swap(candidates[i], candidates[j]);
            }
        }
    }
}

// Returns whether the pixel took another pixel's value.
bool DecidePixel(const PassContext& pass, int32_t x, int32_t y) {
    if (StoppedByTemporalGate(pass, x, y) || !IsIsolatedImpulse(pass, y)) {
        CopyPixel(pass, x, y);
        return false;
    }
    const Pixel* candidates[kMaxWindowSize];
    const int32_t count = CollectCandidates(pass, x, y, candidates);
    RankByLuma(candidates, count);
    // The middle of the ranking is index 2 of 5 or 4 of 9. The whole pixel is taken, so its colour
    // differences stay with its luma.
    const Pixel* chosen = candidates[count / 2];
    pass.job.target[PixelIndex(pass.geometry, x, y)] = *chosen;
    // Addresses are compared, not values: another pixel of equal value still counts as a
    // replacement.
    return chosen != &SourceAt(pass, x, y);
}

int64_t ProcessInnerColumn(const PassContext& pass, int32_t x) {
    const int32_t d = pass.row_step;
    const int32_t height = pass.geometry.height;
    FillColumnDiff(pass, x);
    for (int32_t y = 0; y < d; ++y) {
        CopyPixel(pass, x, y);
    }
    int64_t replaced = 0;
    for (int32_t y = d; y <= height - 1 - d; ++y) {
        replaced += DecidePixel(pass, x, y) ? 1 : 0;
    }
    for (int32_t y = height - d; y <= height - 1; ++y) {
        CopyPixel(pass, x, y);
    }
    return replaced;
}

}  // namespace

int64_t MedianPass(const MedianPassJob& job, const MedianPassMode& mode) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    // Field mode needs two rows per field border; a single-row frame is
    // never judged interlaced, and treating it as progressive copies it.
    const bool field_mode = mode.field && geometry.height >= kFieldRowStep;
    const PassContext pass{job, geometry, mode, job.buffers->column_diff,
                           field_mode ? kFieldRowStep : kProgressiveRowStep};
    CopyWholeColumn(pass, 0);
    int64_t replaced = 0;
    // A width of 2 or less has no inner column; at width 1 the same column is simply copied twice.
    for (int32_t x = 1; x <= geometry.width - 2; ++x) {
        replaced += ProcessInnerColumn(pass, x);
    }
    CopyWholeColumn(pass, geometry.width - 1);
    return replaced;
}

}  // namespace medianfilter
