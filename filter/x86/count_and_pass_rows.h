#pragma once

// The comb count and the first progressive median pass in one sweep of the
// frame, over the lane operations of one instruction set; included by the
// file of that instruction set, internal linkage throughout.
//
// The count's second differences (adjacent rows) are the progressive
// pass's, and the pass keeps five rows of them in its ring. So each row goes
// through the pass's own row sweep, which copies it, keeps its lumas and
// second differences and decides the row two above; block by block, as
// soon as a block's second differences are in the ring, the same loop (or,
// in the 32-bit build with AVX2, a second one over the ring) runs the
// count's five-row test on the row three above, filtering the differences
// by the level only in the few blocks that can hold a run. The frame is
// read once. The count's blocks are the pass's, from column 1 with
// the last one overlapping the one before (its lanes masked); columns 0 and
// width - 1, which the pass only copies, have their second differences
// taken row by row as the sweep goes, while the rows are in the cache, and
// are counted by the reference's column count afterwards.
//
// Once the count passes the limit the frame is interlaced and the pass is
// wasted: the comb kernel's row loop counts the rest of the frame, and the
// target is left as scratch. A count well on its way past the limit gives
// the pass up too (see LooksInterlaced).

#include <cstddef>
#include <cstdint>

#include "filter/comb_detector.h"
#include "filter/second_difference.h"
#include "filter/kernels.h"
#include "filter/median_pass.h"
#include "filter/work_buffers.h"
// The comb kernels' body brings the bob kernel's helpers along, which this
// file does not use.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunneeded-internal-declaration"
#endif
#include "filter/x86/comb_count_body.h"
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include "filter/x86/count_projection.h"
#include "filter/x86/median_pass_rows.h"

namespace medianfilter::x86 {
namespace {

// The rows the pass's ring needs before its decisions start: its own first
// stages, run with the progressive row step.
constexpr int32_t kCopyRows = 2 * kProgressiveRowStep;
constexpr int32_t kDifferenceRows = 4 * kProgressiveRowStep;
// The run test of row r reads the second differences of rows r - 2 to
// r + 2, all in the pass's ring of five rows once row r + 3 is swept.
constexpr int32_t kRunRows = 5;
static_assert(kRunRows <= kRingRows, "the run test reads the pass's ring");
constexpr int32_t kRunCentre = kRunRows / 2;
constexpr int32_t kFirstCountingSweep = kFirstRunRow + kRunCentre + kProgressiveRowStep;
// Rows 1, 2, height - 3 and height - 2 hold second differences but lie
// outside every run: four rows per column.
constexpr int32_t kRowsOutsideRuns = 4;
// The least height whose run rows the sweep counts.
constexpr int32_t kLeastSweptHeight = 2 * kFirstRunRow + 1;

template <class Ops>
struct CountTests {
    LevelTests<Ops> level;
    typename Ops::Vector zero_counted;
    // Significance as an unsigned bound on the full-width magnitude.
    typename Ops::Vector magnitude_above;
    // The lanes of the pass's last block that no earlier block holds.
    typename Ops::Vector last_block_lanes;
};

// A magnitude is significant above the level, a negative level acting as
// 0; above 32767 none is, and 65535 is above every magnitude.
int16_t MagnitudeBound(int32_t comb_level) {
    constexpr int32_t kAboveEveryMagnitude = 65535;
    const int32_t bound = comb_level < 0 ? 0 : (comb_level > kHighestInt16 ? kAboveEveryMagnitude : comb_level);
    return AsLaneBits(bound);
}

template <class Ops>
CountTests<Ops> MakeCountTests(const RowPassFrame& pass, int32_t comb_level) {
    CountTests<Ops> tests;
    tests.level = MakeLevelTests<Ops>(comb_level);
    tests.zero_counted = Counted<Ops>(tests.level, Ops::Zero());
    tests.magnitude_above = Ops::Fill(MagnitudeBound(comb_level));
    tests.last_block_lanes = Ops::Load(pass.last_block_lanes);
    return tests;
}

// The ring rows of the five second differences of a run, oldest first,
// for the sweep of row `row`.
struct RunRows {
    int16_t* rows[kRunRows];
};

RunRows RunRowsFor(const RowPassFrame& pass, int32_t row) {
    RunRows run{};
    const int32_t newest = row - kProgressiveRowStep;
    for (int32_t age = 0; age < kRunRows; ++age) {
        run.rows[age] = RingRow(pass, newest - (kRunRows - 1) + age + kRingRows);
    }
    return run;
}

template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector SignificantAt(const CountTests<Ops>& tests, int16_t* ring_row,
                                                               int32_t block) {
    return Significant<Ops>(tests.level, Ops::LoadAligned(DiffsOf<Ops>(ring_row, block)));
}

// The lanes of one block of the run's centre row that count. `newest` holds
// the block's second differences of the run's last row, as the sweep has
// just computed them.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector CountBlock(const CountTests<Ops>& tests, const RunRows& run,
                                                              int32_t block, typename Ops::Vector newest) {
    using Vector = typename Ops::Vector;
    const Vector centre = SignificantAt<Ops>(tests, run.rows[kRunCentre], block);
    const Vector keep =
        RunAlternates<Ops>(SignificantAt<Ops>(tests, run.rows[0], block), SignificantAt<Ops>(tests, run.rows[1], block),
                           centre, SignificantAt<Ops>(tests, run.rows[3], block),
                           Significant<Ops>(tests.level, newest));
    return Counted<Ops>(tests.level, WrappingMagnitude<Ops>(Ops::And(keep, centre)));
}

// The count's part of the pass's sweep of row `row`, block by block as the
// sweep goes: the run test of row - 3, whose second differences the ring
// holds once the sweep has written those of row - 1 for the block. Done
// within the sweep, its work overlaps the sweep's waits for the frame.
template <class Ops>
struct RowCount {
    using Vector = typename Ops::Vector;
    // Sixteen-bit lane counts go into the 32-bit total before they can wrap.
    static constexpr int32_t kBlocksPerRun = kFlushVectors;

    const CountTests<Ops>* tests;
    RunRows run;
    Vector lane_counts;
    Vector total;
    // The blocks before the last that took the run test; the lanes of the
    // others count only at a negative level.
    int32_t blocks_tested;
    int32_t blocks;

    static RowCount Make(const RowPassFrame& pass, const CountTests<Ops>& tests, int32_t row) {
        return RowCount{&tests, RunRowsFor(pass, row), Ops::Zero(), Ops::Zero(), 0, pass.full_blocks};
    }
    // Whether a lane of the block is significant both in the run's first
    // and in its last row. An isolated impulse makes three rows in a row
    // significant, never two that far apart, so in a progressive picture a
    // block as good as never gets past this (about one in 270 of the bench
    // content's blocks of 16 lanes), where a test of the centre alone would
    // go either way for a block in five. Two rows tell as much as three
    // there, for less work in the sweep.
    [[gnu::always_inline]] bool MayHoldRun(int32_t block, Vector newest) const {
        const Vector first = Ops::Magnitude(Ops::LoadAligned(DiffsOf<Ops>(run.rows[0], block)));
        const Vector least = Ops::MinUnsigned(first, Ops::Magnitude(newest));
        return !Ops::IsZero(Ops::SubSaturateUnsigned(least, tests->magnitude_above));
    }
    [[gnu::always_inline]] void operator()(int32_t block, Vector newest) {
        if (MayHoldRun(block, newest)) {
            lane_counts = Ops::Sub(lane_counts, CountBlock<Ops>(*tests, run, block, newest));
            ++blocks_tested;
        }
    }
    void Last(int32_t block, Vector newest) {
        const Vector counted =
            MayHoldRun(block, newest) ? CountBlock<Ops>(*tests, run, block, newest) : tests->zero_counted;
        const Vector last = Ops::And(counted, tests->last_block_lanes);
        total = Ops::AccumulateLanes(total, Ops::Sub(Ops::Zero(), last));
    }
    void EndRun() {
        total = Ops::AccumulateLanes(total, lane_counts);
        lane_counts = Ops::Zero();
    }
    int32_t Sum() const {
        return Ops::SumOf32(total) + (tests->level.zero_counts ? (blocks - blocks_tested) * Ops::kLanes : 0);
    }
};

// The second differences of the frame's first and last columns, which the
// sweep's blocks leave out, in two column buffers that neither the sweep
// nor the pass uses.
struct EdgeColumns {
    int16_t* first;
    int16_t* last;
};

EdgeColumns EdgeColumnsOf(const WorkBuffers& buffers) {
    return EdgeColumns{buffers.column_diff, buffers.line_buffer_a};
}

// Once row `row` is swept, the second differences of row - 1 in the edge
// columns, and the zero entries at the column ends.
void DifferenceEdgeColumns(const MedianPassJob& job, const EdgeColumns& edges, int32_t row) {
    const FrameGeometry& geometry = job.geometry;
    const int32_t last = geometry.width - 1;
    if (row == 0) {
        edges.first[0] = 0;
        edges.last[0] = 0;
        return;
    }
    if (row >= 2) {
        const Pixel* const below = RowOf(job.source, geometry, row);
        const Pixel* const centre = RowOf(job.source, geometry, row - 1);
        const Pixel* const above = RowOf(job.source, geometry, row - 2);
        edges.first[row - 1] = medianfilter::SecondDifference(above[0].y, centre[0].y, below[0].y);
        edges.last[row - 1] = medianfilter::SecondDifference(above[last].y, centre[last].y, below[last].y);
    }
    if (row == geometry.height - 1) {
        edges.first[row] = 0;
        edges.last[row] = 0;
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

// With sixteen vector registers the count runs within the sweep's loop. The
// 32-bit build has eight: there the joined loop spills, which still pays
// with 16-byte vectors but not with 32-byte ones, whose spills go to a
// realigned stack; with those the sweep is followed by a loop of the
// count's own over the ring, still in the cache.
constexpr bool kSixteenVectorRegisters = sizeof(void*) == sizeof(uint64_t);
constexpr size_t kShortVectorBytes = 16;

template <class Ops>
constexpr bool kCountWithinSweep = kSixteenVectorRegisters || sizeof(typename Ops::Vector) <= kShortVectorBytes;

// The pass's sweep of one row with the count's run test of the row three
// above, from the first row whose sweep counts; adds the count to
// `comb_count` and returns the pass's.
template <class Ops, bool kWindow3x3>
int64_t PassAndCountRow(const RowPassFrame& pass, const CountTests<Ops>& tests, const EdgeColumns& edges,
                        int32_t row, bool decide, int32_t& comb_count) {
    static_assert(kFirstCountingSweep >= kDifferenceRows, "the counting sweeps compute second differences");
    DifferenceEdgeColumns(pass.job, edges, row);
    if (row < kFirstCountingSweep) {
        return PassRow<Ops, kWindow3x3>(pass, row, decide);
    }
    RowCount<Ops> count = RowCount<Ops>::Make(pass, tests, row);
    int64_t replaced = 0;
    if constexpr (kCountWithinSweep<Ops>) {
        replaced = decide ? SweepRow<Ops, Sweep::kDifferenceDecide, kWindow3x3>(pass, row, count)
                          : SweepRow<Ops, Sweep::kDifference, kWindow3x3>(pass, row, count);
    } else {
        replaced = PassRow<Ops, kWindow3x3>(pass, row, decide);
        WorkEachBlock<Ops>(pass, row, count);
    }
    comb_count += count.Sum();
    return replaced;
}

// The rows outside the runs in the columns between the edges, which count
// only at a negative level.
int32_t CountOutsideRuns(const CountAndPassJob& job, bool zero_counts) {
    return zero_counts ? kRowsOutsideRuns * (job.pass.geometry.width - 2) : 0;
}

// The count of what the sweep leaves out: columns 0 and width - 1 by the
// reference, from the frame, one column each, and the rows outside the runs.
int32_t CountOutsideSweep(const CountAndPassJob& job, bool zero_counts) {
    const MedianPassJob& pass = job.pass;
    const FrameGeometry column{1, pass.geometry.height, pass.geometry.stride};
    const int32_t first =
        CountCombs(CombCountJob{pass.source, column, job.comb_level, pass.buffers, nullptr});
    const int32_t last = CountCombs(
        CombCountJob{pass.source + pass.geometry.width - 1, column, job.comb_level, pass.buffers, nullptr});
    return first + last + CountOutsideRuns(job, zero_counts);
}

// The same for a frame the sweep went all the way through: the edge
// columns' second differences are at hand.
int32_t CountOutsideWholeSweep(const CountAndPassJob& job, const EdgeColumns& edges, bool zero_counts) {
    const int32_t height = job.pass.geometry.height;
    int16_t* const scratch = job.pass.buffers->line_buffer_b;
    const int32_t first = CountCombsInColumn(edges.first, scratch, height, job.comb_level);
    const int32_t last = CountCombsInColumn(edges.last, scratch, height, job.comb_level);
    return first + last + CountOutsideRuns(job, zero_counts);
}

// A woven picture passes the limit within its first rows, and every row
// of speculative pass over it is costly, since its combs look like
// impulses: a count heading past the limit makes the frame all but
// certainly interlaced and gives the pass up. Should the count still end
// within the limit, the pass is run over again.
bool LooksInterlaced(int32_t count, int32_t rows_swept, int32_t height, int32_t limit) {
    return CountHeadsPastLimit(count, rows_swept, height, limit);
}

// Once the pass is given up before sweeping row `row`, the sweep has
// counted the runs centred above row - kRunReach; the comb kernel's own row
// loop counts the rest of the columns it sweeps, faster than the pass's
// rows can. (The reach is a run's: three rows of lumas below its centre.)
template <class Ops>
int32_t HandOffCount(const CountAndPassJob& job, int32_t row) {
    constexpr int32_t kRunReach = kRunCentre + kProgressiveRowStep;
    const MedianPassJob& pass = job.pass;
    const FrameGeometry inner{pass.geometry.width - 2, pass.geometry.height, pass.geometry.stride};
    return CountRunRowsFrom<Ops>(CombCountJob{pass.source + 1, inner, job.comb_level, pass.buffers, nullptr},
                                 row - kRunReach);
}

template <class Ops, bool kWindow3x3, bool kGate>
CountAndPassResult SweepCountAndPass(const CountAndPassJob& job) {
    const RowPassFrame pass = ResolvePass<Ops>(job.pass, kProgressiveRowStep, kGate);
    const CountTests<Ops> tests = MakeCountTests<Ops>(pass, job.comb_level);
    // Thresholds that let no pixel change leave the pass a copy.
    const bool decide = AnyPixelCanChange(job.pass, kProgressiveRowStep, kGate);
    const int32_t height = job.pass.geometry.height;
    const EdgeColumns edges = EdgeColumnsOf(*job.pass.buffers);
    CountAndPassResult result{0, true, 0};
    for (int32_t row = 0; row < height; ++row) {
        if (LooksInterlaced(result.comb_count, row, height, job.comb_count_limit)) {
            result.pass_completed = false;
            result.comb_count += HandOffCount<Ops>(job, row);
            break;
        }
        result.replaced += PassAndCountRow<Ops, kWindow3x3>(pass, tests, edges, row, decide, result.comb_count);
    }
    // A sweep given up has not taken the edges' second differences of the
    // rows it left.
    result.comb_count += result.pass_completed ? CountOutsideWholeSweep(job, edges, tests.level.zero_counts)
                                               : CountOutsideSweep(job, tests.level.zero_counts);
    if (!result.pass_completed && result.comb_count <= job.comb_count_limit) {
        return CountAndPassResult{result.comb_count, true, RowMedianPass<Ops, kWindow3x3, false, kGate>(job.pass)};
    }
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
    if (geometry.width - 2 < Ops::kLanes || geometry.height < kLeastSweptHeight ||
        !RowScratchServes(buffers, geometry.width)) {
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
