#include "filter/median_pass.h"

#include <utility>

#include "filter/second_difference.h"

namespace medianfilter {
namespace {

constexpr int32_t kCrossWindowSize = 5;
constexpr int32_t k3x3WindowSize = 9;
constexpr int32_t kMaxWindowSize = k3x3WindowSize;

// The rows a pass writes, [first_row, end_row) of the frame, and where its
// images hold them: frame row y at row y - origin of source and target.
// The whole frame's pass is the band of all rows at origin 0.
struct PassContext {
    const MedianPassJob& job;
    const FrameGeometry& geometry;
    const MedianPassMode& mode;
    int16_t* column_diff;  // indexed by frame row
    int32_t row_step;
    int32_t origin;
    int32_t first_row;
    int32_t end_row;
};

int64_t ImageIndex(const PassContext& pass, int32_t x, int32_t y) {
    return PixelIndex(pass.geometry, x, y - pass.origin);
}

const Pixel& SourceAt(const PassContext& pass, int32_t x, int32_t y) {
    return pass.job.source[ImageIndex(pass, x, y)];
}

void CopyPixel(const PassContext& pass, int32_t x, int32_t y) {
    const int64_t index = ImageIndex(pass, x, y);
    pass.job.target[index] = pass.job.source[index];
}

void CopyWholeColumn(const PassContext& pass, int32_t x) {
    for (int32_t y = pass.first_row; y < pass.end_row; ++y) {
        CopyPixel(pass, x, y);
    }
}

// The second differences the decisions of the pass's rows read: those of
// the rows d either side of them too. The frame's first and last d rows
// have none.
void FillColumnDiff(const PassContext& pass, int32_t x) {
    const int32_t d = pass.row_step;
    const int32_t height = pass.geometry.height;
    int16_t* column_diff = pass.column_diff;
    const int32_t first = pass.first_row - d < 0 ? 0 : pass.first_row - d;
    const int32_t end = pass.end_row + d > height ? height : pass.end_row + d;
    for (int32_t y = first; y < end; ++y) {
        const bool inside = y >= d && y <= height - 1 - d;
        column_diff[y] =
            inside ? SecondDifference(SourceAt(pass, x, y - d).y, SourceAt(pass, x, y).y, SourceAt(pass, x, y + d).y)
                   : int16_t{0};
    }
}

// The gate keeps a pixel that is close in luma to either neighbour frame.
bool StoppedByTemporalGate(const PassContext& pass, int32_t x, int32_t y) {
    if (!pass.mode.temporal_gate) {
        return false;
    }
    const int64_t index = PixelIndex(pass.geometry, x, y);
    const int32_t luma = SourceAt(pass, x, y).y;
    const int32_t threshold = pass.job.temporal_threshold;
    const int32_t to_prev = luma - pass.job.prev_image[index].y;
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
    const Pixel* chosen = candidates[count / 2];
    pass.job.target[ImageIndex(pass, x, y)] = *chosen;
    return chosen != &SourceAt(pass, x, y);
}

int64_t ProcessInnerColumn(const PassContext& pass, int32_t x) {
    const int32_t d = pass.row_step;
    const int32_t height = pass.geometry.height;
    FillColumnDiff(pass, x);
    int64_t replaced = 0;
    for (int32_t y = pass.first_row; y < pass.end_row; ++y) {
        if (y < d || y > height - 1 - d) {
            CopyPixel(pass, x, y);
        } else {
            replaced += DecidePixel(pass, x, y) ? 1 : 0;
        }
    }
    return replaced;
}

int64_t RunPass(const PassContext& pass) {
    CopyWholeColumn(pass, 0);
    int64_t replaced = 0;
    for (int32_t x = 1; x <= pass.geometry.width - 2; ++x) {
        replaced += ProcessInnerColumn(pass, x);
    }
    CopyWholeColumn(pass, pass.geometry.width - 1);
    return replaced;
}

// Field mode needs two rows per field border; a single-row frame is never
// judged interlaced, and treating it as progressive copies it.
int32_t RowStep(const FrameGeometry& geometry, const MedianPassMode& mode) {
    return mode.field && geometry.height >= kFieldRowStep ? kFieldRowStep : kProgressiveRowStep;
}

}  // namespace

int64_t MedianPass(const MedianPassJob& job, const MedianPassMode& mode) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    return RunPass(PassContext{job, geometry, mode, job.buffers->column_diff, RowStep(geometry, mode), 0, 0,
                                geometry.height});
}

int64_t MedianPassBand(const MedianPassBandJob& band_job, const MedianPassMode& mode) {
    const FrameBand& band = band_job.band;
    const FrameGeometry& geometry = band.geometry;
    if (geometry.width <= 0 || geometry.height <= 0 || band.first_row >= band.end_row) {
        return 0;
    }
    const MedianPassMode ungated{mode.window_3x3, mode.field, false};
    const MedianPassJob job{band_job.source, band_job.target, nullptr, nullptr, geometry, band_job.median_threshold,
                            0, band_job.buffers};
    return RunPass(PassContext{job, geometry, ungated, band_job.buffers->column_diff, RowStep(geometry, ungated),
                                band.origin, band.first_row, band.end_row});
}

}  // namespace medianfilter
