#pragma once

// The two-pass check's bob count and the median pass that follows it, in
// one sweep of the frame, over the lane operations of one instruction set;
// included by the file of that instruction set, internal linkage
// throughout.
//
// The bob image's even rows are the frame's and its odd rows the averages
// of the even rows around them, so the second difference of an even row e
// of the bob image is worked out from the lumas of the frame's rows e - 2,
// e and e + 2, which the pass's ring of five rows holds once row e + 2 is
// swept, whatever the pass's row step. The sweep of row e + 2 counts row e
// block by block, from the lumas it has just put there. An interpolated row's second difference is -1, 0
// or 1 and counts only at a level below 1; at such levels the count and
// the pass run one after the other. The count's blocks are the pass's, from
// column 1 with the last one overlapping the one before (its lanes masked);
// columns 0 and width - 1, which the pass only copies, are counted by the
// reference. The frame is read once.
//
// Once the count passes the limit the judgement is overturned and a field
// pass is wasted: the bob kernel's own row loop counts the rest of the frame
// from its even rows, and the target is left as scratch. A count well on
// its way past the limit gives the field pass up too (see LooksOverturned).
// A progressive pass is wanted exactly then, and always runs to the end.

#include <cstddef>
#include <cstdint>

#include "filter/interlace_judgement.h"
#include "filter/kernels.h"
#include "filter/median_pass.h"
#include "filter/work_buffers.h"
// The comb kernels' body brings helpers along that this file does not use.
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

// The bob image's rows around an even row come from the frame's even rows
// this far above and below it.
constexpr int32_t kBobRowStep = 2;
// The sweep of an even row counts the even row kBobRowStep above it, once
// the ring holds the row kBobRowStep above that one too.
constexpr int32_t kFirstBobCountingSweep = 2 * kBobRowStep;
static_assert(2 * kBobRowStep < kRingRows, "the rows of a bob second difference are in the pass's ring");
// The least height the sweep takes: one even row to count between two.
constexpr int32_t kLeastBobSweptHeight = 2 * kBobRowStep + 1;
// At levels below this an interpolated row's second difference can count.
constexpr int32_t kLeastLevelSkippingOddRows = 1;

template <class Ops>
struct BobTests {
    LevelTests<Ops> level;
    // The lanes of the pass's last block that no earlier block holds.
    typename Ops::Vector last_block_lanes;
};

template <class Ops>
BobTests<Ops> MakeBobTests(const RowPassFrame& pass, int32_t comb_level) {
    return BobTests<Ops>{MakeLevelTests<Ops>(comb_level), Ops::Load(pass.last_block_lanes)};
}

// The count's part of the pass's sweep of an even row: the bob
// image's second difference of the even row two above, block by block, as
// the sweep puts the row's lumas into the ring. The rows of the bob image
// around that row are its averages with the frame's even rows two above
// and two below (below, the row itself again for the bob image's last row,
// which is a copy of the one above it).
template <class Ops>
struct BobRowCount {
    using Vector = typename Ops::Vector;
    // Sixteen-bit lane counts go into the 32-bit total before they can wrap.
    static constexpr int32_t kBlocksPerRun = kFlushVectors;

    const BobTests<Ops>* tests;
    const int16_t* two_above;
    const int16_t* centre;
    const int16_t* two_below;
    Vector lane_counts;
    Vector total;

    static BobRowCount Make(const RowPassFrame& pass, const BobTests<Ops>& tests, int32_t centre_row,
                            int32_t below_row) {
        return BobRowCount{&tests,
                           RingRow(pass, centre_row - kBobRowStep + kRingRows),
                           RingRow(pass, centre_row),
                           RingRow(pass, below_row),
                           Ops::Zero(),
                           Ops::Zero()};
    }
    [[gnu::always_inline]] Vector CountedAt(int32_t block) const {
        const Vector above = Ops::LoadAligned(LumasOf<Ops>(two_above, block));
        const Vector middle = Ops::LoadAligned(LumasOf<Ops>(centre, block));
        const Vector below = Ops::LoadAligned(LumasOf<Ops>(two_below, block));
        const Vector difference = SecondDifference<Ops>(TruncatingAverage<Ops>(above, middle), middle,
                                                        TruncatingAverage<Ops>(middle, below));
        return Counted<Ops>(tests->level, WrappingMagnitude<Ops>(difference));
    }
    [[gnu::always_inline]] void operator()(int32_t block, Vector /*newest*/) {
        lane_counts = Ops::Sub(lane_counts, CountedAt(block));
    }
    void Last(int32_t block, Vector /*newest*/) {
        const Vector last = Ops::And(CountedAt(block), tests->last_block_lanes);
        total = Ops::AccumulateLanes(total, Ops::Sub(Ops::Zero(), last));
    }
    void EndRun() {
        total = Ops::AccumulateLanes(total, lane_counts);
        lane_counts = Ops::Zero();
    }
    int32_t Sum() const { return Ops::SumOf32(total); }
};

// The pass's sweep of one row, in the stage the row's place calls for.
template <class Ops, bool kWindow3x3, class BlockWork>
int64_t PassRow(const RowPassFrame& pass, int32_t row, bool decide, BlockWork& work) {
    const int32_t d = pass.row_step;
    if (row < 2 * d) {
        return SweepRow<Ops, Sweep::kCopy, kWindow3x3>(pass, row, work);
    }
    if (row < 4 * d || !decide) {
        return SweepRow<Ops, Sweep::kDifference, kWindow3x3>(pass, row, work);
    }
    return SweepRow<Ops, Sweep::kDifferenceDecide, kWindow3x3>(pass, row, work);
}

// With sixteen vector registers the count runs within the sweep's loop. The
// 32-bit build has eight, and its 32-byte vectors spill to a realigned
// stack: there the sweep is followed by a loop of the count's own over the
// ring, still in the cache.
constexpr bool kBobSixteenVectorRegisters = sizeof(void*) == sizeof(uint64_t);
constexpr size_t kBobShortVectorBytes = 16;

template <class Ops>
constexpr bool kBobCountWithinSweep =
    kBobSixteenVectorRegisters || sizeof(typename Ops::Vector) <= kBobShortVectorBytes;

// The pass's sweep of one row, with the bob count of the even row two
// above when the row is even and far enough down; adds that count to
// `bob_count` and returns the pass's.
template <class Ops, bool kWindow3x3>
int64_t PassAndBobRow(const RowPassFrame& pass, const BobTests<Ops>& tests, int32_t row, bool decide,
                      int32_t& bob_count) {
    if (row % 2 != 0 || row < kFirstBobCountingSweep) {
        NoBlockWork none;
        return PassRow<Ops, kWindow3x3>(pass, row, decide, none);
    }
    BobRowCount<Ops> count = BobRowCount<Ops>::Make(pass, tests, row - kBobRowStep, row);
    int64_t replaced = 0;
    if constexpr (kBobCountWithinSweep<Ops>) {
        replaced = PassRow<Ops, kWindow3x3>(pass, row, decide, count);
    } else {
        NoBlockWork none;
        replaced = PassRow<Ops, kWindow3x3>(pass, row, decide, none);
        WorkEachBlock<Ops>(pass, row, count);
    }
    bob_count += count.Sum();
    return replaced;
}

// With an even height the bob image's last row is a copy of the even row
// above it, which no sweep below counts: it is counted from the ring.
template <class Ops>
int32_t CountAboveLastRow(const RowPassFrame& pass, const BobTests<Ops>& tests) {
    const int32_t height = pass.job.geometry.height;
    const int32_t last_even_row = height - 2;
    if (height % 2 != 0 || last_even_row < kBobRowStep) {
        return 0;
    }
    BobRowCount<Ops> count = BobRowCount<Ops>::Make(pass, tests, last_even_row, last_even_row);
    const typename Ops::Vector unused = Ops::Zero();
    constexpr int32_t kRun = BobRowCount<Ops>::kBlocksPerRun;
    for (int32_t start = 0; start < pass.full_blocks; start += kRun) {
        const int32_t end = pass.full_blocks - start > kRun ? start + kRun : pass.full_blocks;
        for (int32_t block = start; block < end; ++block) {
            count(block, unused);
        }
        count.EndRun();
    }
    if (pass.blocks > pass.full_blocks) {
        count.Last(pass.full_blocks, unused);
    }
    return count.Sum();
}

// The bob count of columns 0 and width - 1, which the sweep leaves out, by
// the reference, one column each.
int32_t CountEdgeColumns(const BobAndPassJob& job) {
    const MedianPassJob& pass = job.pass;
    const FrameGeometry column{1, pass.geometry.height, pass.geometry.stride};
    const int32_t first =
        CountBobImageRaw(BobCountJob{pass.source, nullptr, column, job.comb_level, pass.buffers});
    const int32_t last = CountBobImageRaw(
        BobCountJob{pass.source + pass.geometry.width - 1, nullptr, column, job.comb_level, pass.buffers});
    return first + last;
}

// Once the pass is given up before sweeping the even row `row`, the sweeps
// have counted the bob image's rows up to row - 2 * kBobRowStep; the bob
// kernel's row loop counts the rest of the columns the sweep covers, from
// the even row above the next one to count.
template <class Ops>
int32_t HandOffBobCount(const BobAndPassJob& job, int32_t row) {
    const MedianPassJob& pass = job.pass;
    const int32_t first_row = row - 2 * kBobRowStep > 0 ? row - 2 * kBobRowStep : 0;
    const FrameGeometry inner{pass.geometry.width - 2, pass.geometry.height, pass.geometry.stride};
    const RowScan<Ops> scan = MakeRowScan<Ops>(inner, job.comb_level, *pass.buffers, nullptr);
    return CountBobImageRowsFrom(scan, job.comb_level, pass.source + 1, first_row);
}

// A count heading past the limit makes the judgement all but certainly
// overturned and gives a field pass up. Detailed picture, which overturns
// the judgement, is costly to pass by field, its every pixel a candidate;
// where such a frame follows one kept interlaced, every row given up
// sooner pays. Should the count still end within the limit, the pass is
// run over again, a whole pass lost: the projection's margin keeps that
// rare where the count gathers in the top rows, as noisy HD frames kept
// interlaced showed without it (a fifth of a run lost to passes run twice).
bool LooksOverturned(int32_t count, int32_t rows_swept, int32_t height, int32_t limit) {
    return CountHeadsPastLimit(count, rows_swept, height, limit);
}

template <class Ops, bool kWindow3x3, bool kField, bool kGate>
BobAndPassResult SweepBobAndPass(const BobAndPassJob& job) {
    constexpr int32_t d = kField ? kFieldRowStep : kProgressiveRowStep;
    const RowPassFrame pass = ResolvePass<Ops>(job.pass, d, kGate);
    const BobTests<Ops> tests = MakeBobTests<Ops>(pass, job.comb_level);
    // Thresholds that let no pixel change leave the pass a copy.
    const bool decide = AnyPixelCanChange(job.pass, d, kGate);
    const int32_t height = job.pass.geometry.height;
    BobAndPassResult result{CountEdgeColumns(job), true, 0};
    for (int32_t row = 0; row < height; ++row) {
        if (kField && row % 2 == 0 && LooksOverturned(result.bob_count, row, height, job.bob_count_limit)) {
            result.bob_count += HandOffBobCount<Ops>(job, row);
            if (result.bob_count <= job.bob_count_limit) {
                return BobAndPassResult{result.bob_count, true,
                                        RowMedianPass<Ops, kWindow3x3, kField, kGate>(job.pass)};
            }
            return BobAndPassResult{result.bob_count, false, 0};
        }
        result.replaced += PassAndBobRow<Ops, kWindow3x3>(pass, tests, row, decide, result.bob_count);
    }
    result.bob_count += CountAboveLastRow<Ops>(pass, tests);
    return result;
}

template <class Ops, bool kWindow3x3, bool kField, bool kGate>
BobAndPassResult BobAndPass(const BobAndPassJob& job) {
    const MedianPassJob& pass = job.pass;
    const FrameGeometry& geometry = pass.geometry;
    // Frames too narrow or too short for the sweep, scratch that does not
    // serve the width, and levels at which the interpolated rows count go
    // the plain way: the count, then the level's pass (which checks the
    // scratch itself).
    if (geometry.width - 2 < Ops::kLanes || geometry.height < kLeastBobSweptHeight ||
        !RowScratchServes(*pass.buffers, geometry.width) || job.comb_level < kLeastLevelSkippingOddRows) {
        const int32_t count =
            BobCountOnlyByRows<Ops>(BobCountJob{pass.source, nullptr, geometry, job.comb_level, pass.buffers});
        if (kField && count > job.bob_count_limit) {
            return BobAndPassResult{count, false, 0};
        }
        return BobAndPassResult{count, true, RowMedianPass<Ops, kWindow3x3, kField, kGate>(pass)};
    }
    return SweepBobAndPass<Ops, kWindow3x3, kField, kGate>(job);
}

template <class Ops>
void InstallBobAndPassKernels(KernelTable& table) {
    auto& entries = table.bob_and_pass;
    entries[kCrossWindow][kAdjacentRows][kNoGate] = BobAndPass<Ops, false, false, false>;
    entries[kCrossWindow][kAdjacentRows][kWithGate] = BobAndPass<Ops, false, false, true>;
    entries[kCrossWindow][kFieldRows][kNoGate] = BobAndPass<Ops, false, true, false>;
    entries[kCrossWindow][kFieldRows][kWithGate] = BobAndPass<Ops, false, true, true>;
    entries[kSquareWindow][kAdjacentRows][kNoGate] = BobAndPass<Ops, true, false, false>;
    entries[kSquareWindow][kAdjacentRows][kWithGate] = BobAndPass<Ops, true, false, true>;
    entries[kSquareWindow][kFieldRows][kNoGate] = BobAndPass<Ops, true, true, false>;
    entries[kSquareWindow][kFieldRows][kWithGate] = BobAndPass<Ops, true, true, true>;
}

}  // namespace
}  // namespace medianfilter::x86
