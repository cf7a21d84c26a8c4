#pragma once

// The comb count and the first progressive median pass in one sweep of the
// frame, over the lane operations of one instruction set; included by the
// file of that instruction set, internal linkage throughout.
//
// The count's second differences (adjacent rows) are the progressive
// pass's, and the pass keeps them in its ring. So each row goes through the
// pass's own row sweep, which copies it, keeps its lumas and second
// differences and decides the row two above; then a short second loop over
// the ring, still in the cache, filters those differences by the level into
// a ring of five rows and runs the count's five-row test on the row three
// above. The frame is read once. The count's blocks are the pass's, from
// column 1 with the last one overlapping the one before (its lanes masked);
// columns 0 and width - 1, which the pass only copies, are counted by the
// reference afterwards.
//
// Once the count passes the limit the frame is interlaced and the pass is
// wasted: from the next row on the sweep only gathers lumas and counts, and
// the target is left as scratch.

#include <cstdint>

#include "filter/comb_detector.h"
#include "filter/kernels.h"
#include "filter/median_pass.h"
#include "filter/work_buffers.h"
#include "filter/x86/comb_count_body.h"
#include "filter/x86/median_pass_rows.h"

namespace medianfilter::x86 {
namespace {

// The ring of level-filtered second differences for the five rows of a run
// lies in the scratch rows after the pass's own.
constexpr int32_t kFirstCountSlot = kPendingRow + 1;
static_assert(kFirstCountSlot + kLevelRing <= kScratchRows, "the count's ring must fit the row scratch");

// The rows the pass's ring needs before its decisions start: its own first
// stages, run with the progressive row step.
constexpr int32_t kCopyRows = 2 * kProgressiveRowStep;
constexpr int32_t kDifferenceRows = 4 * kProgressiveRowStep;
// Rows 1, 2, height - 3 and height - 2 hold second differences but lie
// outside every run: four rows per column.
constexpr int32_t kRowsOutsideRuns = 4;
// The least height whose run rows the sweep counts.
constexpr int32_t kLeastSweptHeight = 2 * kFirstRunRow + 1;

template <class Ops>
struct CountRings {
    LevelTests<Ops> level;
    typename Ops::Vector zero_counted;
    int16_t* significant[kLevelRing];
    // The lanes of the pass's last block that no earlier block holds.
    typename Ops::Vector last_block_lanes;
};

template <class Ops>
CountRings<Ops> MakeCountRings(const RowPassFrame& pass, int32_t comb_level) {
    CountRings<Ops> rings;
    rings.level = MakeLevelTests<Ops>(comb_level);
    rings.zero_counted = Counted<Ops>(rings.level, Ops::Zero());
    const WorkBuffers& buffers = *pass.job.buffers;
    for (int32_t slot = 0; slot < kLevelRing; ++slot) {
        rings.significant[slot] = buffers.row_scratch + (kFirstCountSlot + slot) * buffers.row_scratch_pitch;
    }
    rings.last_block_lanes = Ops::Load(pass.last_block_lanes);
    return rings;
}

template <class Ops>
int16_t* SignificantOf(int16_t* ring_row, int32_t block) {
    return ring_row + block * Ops::kLanes;
}

// The rows of the count's ring that the test of one row reads, oldest first;
// the newest is the one written in this sweep.
struct RunRows {
    const int16_t* rows[kLevelRing - 1];
    int16_t* newest;
};

template <class Ops>
RunRows RunRowsFor(const CountRings<Ops>& rings, int32_t difference_row) {
    RunRows run{};
    for (int32_t age = 0; age < kLevelRing - 1; ++age) {
        const int32_t row = difference_row - (kLevelRing - 1) + age;
        run.rows[age] = rings.significant[(row + kLevelRing) % kLevelRing];
    }
    run.newest = rings.significant[difference_row % kLevelRing];
    return run;
}

// Filters one block of the new second differences by the level and, when
// kRun, returns the lanes of the run test's centre (two rows up) that count.
template <class Ops, bool kRun>
[[gnu::always_inline]] inline typename Ops::Vector CountBlock(const CountRings<Ops>& rings, const RunRows& run,
                                                              const int16_t* differences, int32_t block) {
    using Vector = typename Ops::Vector;
    const int32_t offset = block * Ops::kLanes;
    const Vector newest = Significant<Ops>(rings.level, Ops::LoadAligned(differences));
    Ops::StoreAligned(run.newest + offset, newest);
    if constexpr (!kRun) {
        return Ops::Zero();
    }
    const Vector centre = Ops::LoadAligned(run.rows[2] + offset);
    if (Ops::IsZero(centre)) {
        return rings.zero_counted;
    }
    const Vector keep = RunAlternates<Ops>(Ops::LoadAligned(run.rows[0] + offset),
                                           Ops::LoadAligned(run.rows[1] + offset), centre,
                                           Ops::LoadAligned(run.rows[3] + offset), newest);
    return Counted<Ops>(rings.level, WrappingMagnitude<Ops>(Ops::And(keep, centre)));
}

// The count's part of the sweep of row `row`: the second differences of
// row - 1 (in the pass's ring by now) into the count's ring and, when kRun,
// the run test of row - 3. Returns that row's count.
template <class Ops, bool kRun>
int32_t CountRow(const RowPassFrame& pass, const CountRings<Ops>& rings, int32_t row) {
    using Vector = typename Ops::Vector;
    const int32_t difference_row = row - kProgressiveRowStep;
    int16_t* const differences = RingRow(pass, difference_row);
    const RunRows run = RunRowsFor(rings, difference_row);
    const int32_t full_blocks = pass.full_blocks;
    Vector total = Ops::Zero();
    // Sixteen-bit lane counts go into the 32-bit total before they can wrap.
    for (int32_t start = 0; start < full_blocks; start += kFlushVectors) {
        const int32_t end = full_blocks - start > kFlushVectors ? start + kFlushVectors : full_blocks;
        Vector lane_counts = Ops::Zero();
        for (int32_t block = start; block < end; ++block) {
            lane_counts =
                Ops::Sub(lane_counts, CountBlock<Ops, kRun>(rings, run, DiffsOf<Ops>(differences, block), block));
        }
        total = Ops::AccumulateLanes(total, lane_counts);
    }
    if (pass.blocks > full_blocks) {
        const Vector last =
            CountBlock<Ops, kRun>(rings, run, DiffsOf<Ops>(differences, full_blocks), full_blocks);
        total = Ops::AccumulateLanes(total, Ops::Sub(Ops::Zero(), Ops::And(last, rings.last_block_lanes)));
    }
    return kRun ? Ops::SumOf32(total) : 0;
}

// After the count passed the limit: the lumas of row `row` into the pass's
// ring and, from the third row on, the second differences of the row above,
// with nothing written to the target.
template <class Ops>
void GatherRowOnly(const RowPassFrame& pass, int32_t row) {
    using Vector = typename Ops::Vector;
    const Pixel* source = RowOf(pass.job.source, pass.job.geometry, row);
    int16_t* const bottom = RingRow(pass, row);
    int16_t* const middle = RingRow(pass, row - kProgressiveRowStep + kRingRows);
    int16_t* const top = RingRow(pass, row - 2 * kProgressiveRowStep + kRingRows);
    const bool differences = row >= kCopyRows;
    const LumaMasks<Ops> masks = LumaMasks<Ops>::Make();
    for (int32_t block = 0; block < pass.blocks; ++block) {
        const Vector lumas = GatherLumas<Ops>(source + FirstColumn(pass, block, Ops::kLanes), masks);
        Ops::StoreAligned(LumasOf<Ops>(bottom, block), lumas);
        if (differences) {
            const Vector centre = Ops::LoadAligned(LumasOf<Ops>(middle, block));
            const Vector outer = Ops::Add(Ops::LoadAligned(LumasOf<Ops>(top, block)), lumas);
            Ops::StoreAligned(DiffsOf<Ops>(middle, block), Ops::Sub(Ops::Add(centre, centre), outer));
        }
    }
}

// The pass's sweep of one row, in the stage the row's place calls for.
template <class Ops, bool kWindow3x3>
int64_t PassRow(const RowPassFrame& pass, int32_t row, bool decide) {
    if (row < kCopyRows) {
        return SweepRow<Ops, Sweep::kCopy, kWindow3x3>(pass, row);
    }
    if (row < kDifferenceRows || !decide) {
        return SweepRow<Ops, Sweep::kDifference, kWindow3x3>(pass, row);
    }
    return SweepRow<Ops, Sweep::kDifferenceDecide, kWindow3x3>(pass, row);
}

// The count of what the sweep leaves out: columns 0 and width - 1 by the
// reference, one column each, and the rows outside the runs in the columns
// between, which count only at a negative level.
int32_t CountOutsideSweep(const CountAndPassJob& job, bool zero_counts) {
    const MedianPassJob& pass = job.pass;
    const FrameGeometry column{1, pass.geometry.height, pass.geometry.stride};
    const int32_t inner_columns = pass.geometry.width - 2;
    const int32_t first =
        CountCombs(CombCountJob{pass.source, column, job.comb_level, pass.buffers, nullptr});
    const int32_t last = CountCombs(
        CombCountJob{pass.source + pass.geometry.width - 1, column, job.comb_level, pass.buffers, nullptr});
    return first + last + (zero_counts ? kRowsOutsideRuns * inner_columns : 0);
}

template <class Ops, bool kWindow3x3, bool kGate>
CountAndPassResult SweepCountAndPass(const CountAndPassJob& job) {
    const RowPassFrame pass = ResolvePass<Ops>(job.pass, kProgressiveRowStep, kGate);
    const CountRings<Ops> rings = MakeCountRings<Ops>(pass, job.comb_level);
    // Thresholds that let no pixel change leave the pass a copy.
    const bool decide = AnyPixelCanChange(job.pass, kProgressiveRowStep, kGate);
    const int32_t height = job.pass.geometry.height;
    CountAndPassResult result{0, true, 0};
    for (int32_t row = 0; row < height; ++row) {
        // The count only grows: past the limit, the frame is interlaced.
        result.pass_completed = result.pass_completed && result.comb_count <= job.comb_count_limit;
        if (result.pass_completed) {
            result.replaced += PassRow<Ops, kWindow3x3>(pass, row, decide);
        } else {
            GatherRowOnly<Ops>(pass, row);
        }
        if (row >= kFirstRunRow + 3) {
            result.comb_count += CountRow<Ops, true>(pass, rings, row);
        } else if (row >= kCopyRows) {
            CountRow<Ops, false>(pass, rings, row);
        }
    }
    result.comb_count += CountOutsideSweep(job, rings.level.zero_counts);
    if (!result.pass_completed) {
        result.replaced = 0;
    }
    return result;
}

template <class Ops, bool kWindow3x3, bool kGate>
CountAndPassResult CountAndPass(const CountAndPassJob& job) {
    const MedianPassJob& pass = job.pass;
    const FrameGeometry& geometry = pass.geometry;
    const WorkBuffers& buffers = *pass.buffers;
    // Frames too narrow or too short for the sweep, and scratch that does
    // not serve the width, go the plain way: the count, then the level's
    // pass (which checks the scratch itself).
    if (geometry.width - 2 < Ops::kLanes || geometry.height < kLeastSweptHeight || buffers.row_scratch == nullptr ||
        buffers.row_scratch_pitch < geometry.width) {
        // The reference count: the level's count kernel needs the scratch
        // that may be missing here, and these frames are small.
        const int32_t count =
            CountCombs(CombCountJob{pass.source, geometry, job.comb_level, pass.buffers, nullptr});
        if (count > job.comb_count_limit) {
            return CountAndPassResult{count, false, 0};
        }
        return CountAndPassResult{count, true, RowMedianPass<Ops, kWindow3x3, false, kGate>(pass)};
    }
    return SweepCountAndPass<Ops, kWindow3x3, kGate>(job);
}

template <class Ops>
void InstallCountAndPassKernels(KernelTable& table) {
    auto& entries = table.count_and_pass;
    entries[kCrossWindow][kNoGate] = CountAndPass<Ops, false, false>;
    entries[kCrossWindow][kWithGate] = CountAndPass<Ops, false, true>;
    entries[kSquareWindow][kNoGate] = CountAndPass<Ops, true, false>;
    entries[kSquareWindow][kWithGate] = CountAndPass<Ops, true, true>;
}

}  // namespace
}  // namespace medianfilter::x86
