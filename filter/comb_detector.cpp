/*
 * Counts comb positions column by column in the plain reference form. Each column becomes a list
 * of second differences, is optionally filtered twice for alternating runs, and is then counted
 * and, if wanted, written to the map. The two line buffers of the job carry one column at a time,
 * so calls sharing the same buffers must not overlap.
 */
#include "filter/comb_detector.h"

#include "filter/second_difference.h"

namespace medianfilter {
namespace {

struct ColumnScan {
    const FrameGeometry& geometry;
    int32_t comb_level;
};

void FillSecondDifferences(const ColumnScan& scan, const Pixel* image, int32_t x, int16_t* column) {
    const int32_t height = scan.geometry.height;
    // The first and last rows lack a neighbour on one side, so they are set to 0 and never count.
    column[0] = 0;
    for (int32_t r = 1; r <= height - 2; ++r) {
        column[r] = SecondDifference(image[PixelIndex(scan.geometry, x, r - 1)].y,
                                     image[PixelIndex(scan.geometry, x, r)].y,
                                     image[PixelIndex(scan.geometry, x, r + 1)].y);
    }
    column[height - 1] = 0;
}

bool AllExceed(int32_t level, int16_t above, int16_t centre, int16_t below) {
    return Magnitude(above) > level && Magnitude(centre) > level && Magnitude(below) > level;
}

// Keeps a value only where it and both its neighbours alternate and are large.
void AlternationFilter(const ColumnScan& scan, const int16_t* source, int16_t* destination) {
    const int32_t height = scan.geometry.height;
    destination[0] = 0;
    for (int32_t r = 1; r <= height - 2; ++r) {
        const bool keep = Alternates(source[r - 1], source[r], source[r + 1]) &&
                          AllExceed(scan.comb_level, source[r - 1], source[r], source[r + 1]);
        destination[r] = keep ? source[r] : 0;
    }
    destination[height - 1] = 0;
}

int32_t CountColumn(const ColumnScan& scan, const int16_t* column, int32_t x, Pixel* map, bool show) {
    const int32_t height = scan.geometry.height;
    int32_t count = 0;
    for (int32_t r = 1; r <= height - 2; ++r) {
        const int16_t magnitude = CountedMagnitude(column[r]);
        // The comparison is strict: a magnitude equal to comb_level does not count.
        const bool counted = magnitude > scan.comb_level;
        count += counted ? 1 : 0;
        if (show) {
            // Only y is written; the other channels of the map pixel keep what they held.
            map[PixelIndex(scan.geometry, x, r)].y = counted ? magnitude : 0;
        }
    }
    if (show) {
        map[PixelIndex(scan.geometry, x, 0)].y = 0;
        map[PixelIndex(scan.geometry, x, height - 1)].y = 0;
    }
    return count;
}

int32_t CountAllColumns(const CombCountJob& job, bool with_run_test) {
    const FrameGeometry& geometry = job.geometry;
    // Guards the write to column[height - 1]. An empty frame returns before the map is touched.
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    const ColumnScan scan{geometry, job.comb_level};
    int16_t* line_buffer_a = job.buffers->line_buffer_a;
    int16_t* line_buffer_b = job.buffers->line_buffer_b;
    const bool show = job.map != nullptr;
    int32_t count = 0;
    for (int32_t x = 0; x < geometry.width; ++x) {
        FillSecondDifferences(scan, job.image, x, line_buffer_a);
        if (with_run_test) {
            // One application looks at three rows, two look at five. With level 10, the column 0,
            // 20, -20, 20, -20, 20, 0 becomes 0, 0, -20, 20, -20, 0, 0 and then keeps just the 20
            // in the middle, a count of 1. The second application also brings the result back to
            // line_buffer_a, where CountColumn reads it.
            AlternationFilter(scan, line_buffer_a, line_buffer_b);
            AlternationFilter(scan, line_buffer_b, line_buffer_a);
        }
        count += CountColumn(scan, line_buffer_a, x, job.map, show);
    }
    return count;
}

}  // namespace

int32_t CountCombsInColumn(int16_t* second_differences, int16_t* scratch, int32_t height, int32_t comb_level) {
    if (height <= 0) {
        return 0;
    }
    // Describes the column as a frame one pixel wide. It is a named local because ColumnScan keeps
    // a reference to it.
    const FrameGeometry column{1, height, 1};
    const ColumnScan scan{column, comb_level};
    AlternationFilter(scan, second_differences, scratch);
    AlternationFilter(scan, scratch, second_differences);
    return CountColumn(scan, second_differences, 0, nullptr, false);
}

int32_t CountCombs(const CombCountJob& job) {
    return CountAllColumns(job, true);
}

int32_t CountCombsRaw(const CombCountJob& job) {
    return CountAllColumns(job, false);
}

}  // namespace medianfilter
