#pragma once

// Where the band kernels' sweeps start and end: the rows of a band that
// count, and the row scan of a band's buffer. Included through
// comb_count_body.h; internal linkage throughout.

#include <cstdint>

#include "filter/band_jobs.h"
#include "filter/x86/comb_row_scan.h"

namespace medianfilter::x86 {
namespace {

// The rows of a band that have a second difference to count: only the
// frame's rows 1 to height - 2 have one.
struct CountedRows {
    int32_t first;
    int32_t end;
};

CountedRows CountedRowsOf(const FrameBand& band) {
    const int32_t last_end = band.geometry.height - 1;
    return CountedRows{band.first_row < 1 ? 1 : band.first_row, band.end_row > last_end ? last_end : band.end_row};
}

template <class Lanes>
RowScan<Lanes> MakeBandScan(const CombCountBandJob& job) {
    RowScan<Lanes> scan = MakeRowScan<Lanes>(job.band.geometry, job.comb_level, *job.buffers, nullptr);
    scan.origin = job.band.origin;
    return scan;
}

}  // namespace
}  // namespace medianfilter::x86
