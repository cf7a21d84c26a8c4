#pragma once

// The comb count, the raw count, the bob image and the judgement display
// walked row by row, written once over a lane type (LanesSse2, LanesAvx2).
// Included by the file of each instruction set after its lanes header;
// everything here has internal linkage.
//
// Each row's lumas and each second difference are gathered and worked out
// once, kept in rings of scratch rows, and the run test of five rows reads
// them back, in one sweep per row, for the few blocks where a run can lie.
// The results equal the column-wise reference bit for bit, map included.

#include <cstdint>

#include "filter/kernels.h"
#include "filter/pixel.h"
#include "filter/work_buffers.h"
#include "filter/x86/band_scan.h"
#include "filter/x86/bob_rows.h"
#include "filter/x86/comb_row_scan.h"
#include "filter/x86/display_rows.h"

namespace medianfilter::x86 {
namespace {

// The run test reaches two rows either side, and the end rows of a column
// hold no second difference, so rows before this one (and as many at the
// bottom) can never count.
constexpr int32_t kFirstRunRow = 3;

// The four values around the centre non-zero, and each row's sign opposite
// to the next: the outer two share the centre's sign bit, the inner two have
// the other one. Lanes where the centre itself is zero may pass; they are
// zero once the result masks the centre. (Written with compares rather than
// products: callers inline it into their block loops, and the compiler
// weighs the multiplies too heavily for that.)
template <class Lanes>
typename Lanes::Vector RunAlternates(typename Lanes::Vector far_above, typename Lanes::Vector above,
                                     typename Lanes::Vector centre, typename Lanes::Vector below,
                                     typename Lanes::Vector far_below) {
    const auto zero = Lanes::Zero();
    const auto inner_differ = Lanes::And(Lanes::Xor(above, centre), Lanes::Xor(below, centre));
    const auto outer_differ = Lanes::Or(Lanes::Xor(far_above, centre), Lanes::Xor(far_below, centre));
    const auto signs_alternate = Lanes::SignMask(Lanes::AndNot(outer_differ, inner_differ));
    const auto outer_zero = Lanes::Or(Lanes::Equal(far_above, zero), Lanes::Equal(far_below, zero));
    const auto inner_zero = Lanes::Or(Lanes::Equal(above, zero), Lanes::Equal(below, zero));
    return Lanes::AndNot(Lanes::Or(outer_zero, inner_zero), signs_alternate);
}

// Three rows of significant differences that alternate: negative lanes where
// all three are non-zero and the middle one's sign differs from both. A run
// of five alternates where the triple ending at its centre and the triple
// starting there both do.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector AlternatingTriple(typename Lanes::Vector above,
                                                                       typename Lanes::Vector centre,
                                                                       typename Lanes::Vector below) {
    return Lanes::And(Lanes::MultiplyHigh(above, centre), Lanes::MultiplyHigh(centre, below));
}

// The run count's rings lie in five bands of two scratch rows each. The band
// of row n (n % 5) holds, block by block side by side, the lumas of row n
// and the significant differences of row n - 1, so a sweep reaches the lumas
// and differences of one row through one pointer: the 32-bit build has few
// registers for them.
constexpr int32_t kBands = 5;
constexpr int32_t kBandSlots = 2;
static_assert(kBands * kBandSlots <= kScratchRows, "the bands must fit the work buffers' row scratch");
// Where each value of a block lies in its band, in vectors from the block's start.
constexpr int32_t kLumaPart = 0;
constexpr int32_t kDifferencePart = 1;

struct RunBands {
    int16_t* now;  // the row being gathered
    const int16_t* above;
    const int16_t* two_above;
    const int16_t* three_above;
    const int16_t* four_above;
};

template <class Lanes>
int16_t* BandOfRow(const RowScan<Lanes>& scan, int32_t row) {
    return scan.Slot(row % kBands * kBandSlots);
}

template <class Lanes>
RunBands BandsForRow(const RowScan<Lanes>& scan, int32_t row) {
    return RunBands{BandOfRow(scan, row), BandOfRow(scan, row + kBands - 1), BandOfRow(scan, row + kBands - 2),
                    BandOfRow(scan, row + kBands - 3), BandOfRow(scan, row + kBands - 4)};
}

// The block of pixels from x in a band, and one of its parts.
[[gnu::always_inline]] inline int16_t* BandBlock(int16_t* band, int32_t x) {
    return band + kBandSlots * x;
}
template <class Lanes>
[[gnu::always_inline]] inline const int16_t* BandPart(const int16_t* band, int32_t x, int32_t part) {
    return band + kBandSlots * x + part * Lanes::kLanes;
}

// What one sweep row of the run count reads besides the bands: copies the
// loop can keep in registers.
template <class Lanes>
struct RunSweep {
    BlockGather<Lanes> blocks;
    LevelTests<Lanes> level;
};

// The significant differences of the row above the one gathered, with the
// lanes where they are significant.
template <class Lanes>
struct NewestDifferences {
    typename Lanes::Vector values;
    typename Lanes::Vector significant;
};

// Gathers the block from x of `row` into its band, and returns the
// significant differences of the row above, which it stores there too.
template <class Lanes>
[[gnu::always_inline]] inline NewestDifferences<Lanes> GatherIntoBand(const RunSweep<Lanes>& sweep,
                                                                      const Pixel* row, const RunBands& bands,
                                                                      int32_t x) {
    // GatherBlock stores at its pointer + x: the block's start in the band.
    const auto lumas = GatherBlock(sweep.blocks, row, x, BandBlock(bands.now, x) - x);
    const auto difference = SecondDifference<Lanes>(Lanes::Load(BandPart<Lanes>(bands.two_above, x, kLumaPart)),
                                                    Lanes::Load(BandPart<Lanes>(bands.above, x, kLumaPart)), lumas);
    const auto beyond = BeyondLevel<Lanes>(sweep.level, difference);
    const auto values = Lanes::And(beyond, difference);
    Lanes::Store(BandBlock(bands.now, x) + kDifferencePart * Lanes::kLanes, values);
    return NewestDifferences<Lanes>{values, beyond};
}

// Whether a lane of the block is significant both in the run's first row
// and in its last, the newest. An isolated impulse makes three rows in a
// row significant, never two that far apart, so in a progressive picture a
// block as good as never gets past this (about one in 270 of the bench
// content's blocks of 16 lanes), where a test of the centre alone would go
// either way for a block in five and the branch would miss as often.
template <class Lanes>
[[gnu::always_inline]] inline bool MayHoldRun(const RunBands& bands, int32_t x,
                                              const NewestDifferences<Lanes>& newest) {
    const auto first = Lanes::Load(BandPart<Lanes>(bands.four_above, x, kDifferencePart));
    return Lanes::ByteMask(Lanes::AndNot(Lanes::Equal(first, Lanes::Zero()), newest.significant)) != 0;
}

// The magnitudes of the runs centred on the row two above the newest
// differences, in the lanes where the five rows alternate, 0 elsewhere.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector RunMagnitudes(const RunBands& bands, int32_t x,
                                                                   typename Lanes::Vector newest) {
    const auto first = Lanes::Load(BandPart<Lanes>(bands.four_above, x, kDifferencePart));
    const auto above = Lanes::Load(BandPart<Lanes>(bands.three_above, x, kDifferencePart));
    const auto centre = Lanes::Load(BandPart<Lanes>(bands.two_above, x, kDifferencePart));
    const auto below = Lanes::Load(BandPart<Lanes>(bands.above, x, kDifferencePart));
    const auto keep = Lanes::SignMask(Lanes::And(AlternatingTriple<Lanes>(first, above, centre),
                                                 AlternatingTriple<Lanes>(centre, below, newest)));
    return Lanes::And(keep, WrappingMagnitude<Lanes>(centre));
}

// One row of the run test in the same sweep that gathers the lumas three rows
// below it, and with them the significant differences of the row above
// those; with a map, writes the row's map values into map_row.
template <class Lanes, bool kWithMap>
int32_t SweepRunRow(const RowScan<Lanes>& scan, const Pixel* row, const RunBands& shared_bands, Pixel* map_row) {
    using Vector = typename Lanes::Vector;
    const RunSweep<Lanes> sweep{BlockGatherOf(scan), scan.level};
    const RunBands bands = shared_bands;
    const Vector zero_counted = Counted<Lanes>(sweep.level, Lanes::Zero());
    return CountAcrossRow(scan, [&](int32_t x) {
        const NewestDifferences<Lanes> newest = GatherIntoBand(sweep, row, bands, x);
        Vector counted = zero_counted;
        Vector magnitude = Lanes::Zero();
        if (MayHoldRun(bands, x, newest)) {
            magnitude = RunMagnitudes<Lanes>(bands, x, newest.values);
            counted = Counted<Lanes>(sweep.level, magnitude);
        }
        if constexpr (kWithMap) {
            PutMapBlock(sweep.blocks, map_row, x, Lanes::And(counted, magnitude));
        }
        return counted;
    });
}

// The rows gathered before any run can be tested: lumas from the first row,
// significant differences from the third (`phase` counts the rows from the
// first one gathered).
template <class Lanes>
void FillBands(const RowScan<Lanes>& scan, const Pixel* row_pixels, int32_t row, int32_t phase) {
    constexpr int32_t kFirstDifferenceRow = 2;
    const RunSweep<Lanes> sweep{BlockGatherOf(scan), scan.level};
    const RunBands bands = BandsForRow(scan, row);
    for (int32_t x = 0; x < scan.padded_width; x += Lanes::kLanes) {
        if (phase < kFirstDifferenceRow) {
            GatherBlock(sweep.blocks, row_pixels, x, BandBlock(bands.now, x) - x);
            continue;
        }
        GatherIntoBand(sweep, row_pixels, bands, x);
    }
}

// The raw count of the row above, in the sweep that gathers this row from
// `rows` (ImageRows or BobRows, begun at this row).
template <class Lanes, bool kWithMap, class Rows>
int32_t SweepRawRow(const RowScan<Lanes>& shared_scan, const Rows& shared_rows, const SweepSlots& shared_slots,
                    Pixel* map_row) {
    using Vector = typename Lanes::Vector;
    // Local copies: the vector stores may alias anything, so fields read
    // through references would be read again after every store.
    const RowScan<Lanes> scan = shared_scan;
    const Rows rows = shared_rows;
    const SweepSlots slots = shared_slots;
    return CountAcrossRow(scan, [&](int32_t x) {
        const Vector lumas = rows.Lumas(scan, x, slots.lumas);
        const Vector magnitude = WrappingMagnitude<Lanes>(SecondDifference<Lanes>(
            Lanes::Load(slots.lumas_two_above + x), Lanes::Load(slots.lumas_above + x), lumas));
        const Vector counted = Counted<Lanes>(scan.level, magnitude);
        if constexpr (kWithMap) {
            PutMapBlock(scan, map_row, x, Lanes::And(counted, magnitude));
        }
        return counted;
    });
}

// The rows from first to end - 1 that the run test can never pass: their
// values are 0, so they count only at a negative level.
template <class Lanes>
int32_t CountRowsOutsideRuns(const RowScan<Lanes>& scan, int32_t first, int32_t end) {
    const int32_t height = scan.geometry.height;
    int32_t count = 0;
    for (int32_t row = first; row < end; ++row) {
        if (row >= kFirstRunRow && row <= height - 1 - kFirstRunRow) {
            continue;
        }
        count += scan.level.zero_counts ? scan.geometry.width : 0;
        if (scan.map != nullptr) {
            ClearMapRow(scan, row);
        }
    }
    return count;
}

// The run rows from first_centre (kFirstRunRow or below it) to last_centre
// (height - 1 - kFirstRunRow or above it), in one sweep down the image over
// the rows their runs read and no others; each row of the run test is
// counted in the sweep that gathers the row three below it.
template <class Lanes>
int32_t CountRunRows(const RowScan<Lanes>& scan, const Pixel* image, int32_t first_centre, int32_t last_centre) {
    // A run's five second differences reach three rows of lumas either side.
    constexpr int32_t kRunReach = kFirstRunRow;
    constexpr int32_t kRowsBeforeCounting = 2 * kRunReach;
    if (first_centre > last_centre) {
        return 0;
    }
    const int32_t first_row = first_centre - kRunReach;
    const int32_t first_counting_row = first_row + kRowsBeforeCounting;
    const int32_t end_row = last_centre + kRunReach + 1;
    int32_t count = 0;
    for (int32_t row = first_row; row < end_row; ++row) {
        const Pixel* pixels = scan.ImageRow(image, row);
        if (row < first_counting_row) {
            FillBands(scan, pixels, row, row - first_row);
        } else if (scan.map != nullptr) {
            count += SweepRunRow<Lanes, true>(scan, pixels, BandsForRow(scan, row), scan.MapRow(row - kRunReach));
        } else {
            count += SweepRunRow<Lanes, false>(scan, pixels, BandsForRow(scan, row), nullptr);
        }
    }
    const int32_t vector_rows = last_centre - first_centre + 1;
    return count - (scan.level.zero_counts ? scan.PaddingLanes() * vector_rows : 0);
}

// The frame's last row a run can be centred on.
template <class Lanes>
int32_t LastRunRow(const RowScan<Lanes>& scan) {
    return scan.geometry.height - 1 - kFirstRunRow;
}

// The run rows from first_centre (no higher than kFirstRunRow) down, no map, for a sweep that counted the
// rows above it itself and hands the rest over. Bands of rows add up to the
// whole count, and so do bands of columns: a position's test reads its own
// column alone. The scratch must serve the width.
template <class Lanes>
int32_t CountRunRowsFrom(const CombCountJob& job, int32_t first_centre) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0) {
        return 0;
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, nullptr);
    return CountRunRows(scan, job.image, first_centre > kFirstRunRow ? first_centre : kFirstRunRow, LastRunRow(scan));
}

template <class Lanes>
int32_t CountCombsByRows(const CombCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    if (!RowScratchServes(*job.buffers, geometry.width)) {
        return ScalarKernels().count_combs(job);
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, job.map);
    ClearMapEnds(scan);
    int32_t count = CountRowsOutsideRuns(scan, 1, geometry.height - 1);
    count += CountRunRows(scan, job.image, kFirstRunRow, LastRunRow(scan));
    return count;
}

// The band's run rows in one sweep over the rows their runs read, which
// its halo holds; its other counted rows lie at the frame's top or bottom,
// where no run fits.
template <class Lanes>
int32_t CountCombsBandByRows(const CombCountBandJob& job) {
    const FrameBand& band = job.band;
    const CountedRows counted = CountedRowsOf(band);
    if (band.geometry.width <= 0 || counted.first >= counted.end) {
        return 0;
    }
    if (!RowScratchServes(*job.buffers, band.geometry.width)) {
        return ScalarKernels().count_combs_band(job);
    }
    const RowScan<Lanes> scan = MakeBandScan<Lanes>(job);
    const int32_t first_centre = counted.first > kFirstRunRow ? counted.first : kFirstRunRow;
    const int32_t last_centre = counted.end - 1 < LastRunRow(scan) ? counted.end - 1 : LastRunRow(scan);
    return CountRowsOutsideRuns(scan, counted.first, counted.end) +
           CountRunRows(scan, job.rows, first_centre, last_centre);
}

// The rows of an image as they are, for the raw count.
template <class Lanes>
class ImageRows {
public:
    ImageRows(const FrameGeometry& geometry, const Pixel* image) : stride_(geometry.stride), image_(image) {}
    void Begin(int32_t row, int32_t /*whole_pixels*/) { row_ = image_ + row * stride_; }
    bool MayCount(int32_t /*row*/, int32_t /*comb_level*/) const { return true; }
    [[gnu::always_inline]] typename Lanes::Vector Lumas(const RowScan<Lanes>& scan, int32_t x, int16_t* lumas) const {
        return GatherBlock(scan, row_, x, lumas);
    }

private:
    int64_t stride_;
    const Pixel* image_;
    const Pixel* row_ = nullptr;
};

// The raw count over the rows that `rows` hands over, one by one from the
// top: the row above each is counted in the sweep that gathers it.
template <class Lanes, class Rows>
int32_t CountRawRows(const RowScan<Lanes>& scan, int32_t comb_level, Rows& rows) {
    const int32_t height = scan.geometry.height;
    int32_t count = 0;
    for (int32_t row = 0; row < height; ++row) {
        rows.Begin(row, scan.whole_blocks * Lanes::kLanes);
        const SweepSlots slots = SlotsForRow(scan, row);
        if (row < 2 || !rows.MayCount(row - 1, comb_level)) {
            for (int32_t x = 0; x < scan.padded_width; x += Lanes::kLanes) {
                rows.Lumas(scan, x, slots.lumas);
            }
            continue;
        }
        if (scan.map != nullptr) {
            count += SweepRawRow<Lanes, true>(scan, rows, slots, scan.MapRow(row - 1));
        } else {
            count += SweepRawRow<Lanes, false>(scan, rows, slots, nullptr);
        }
    }
    const int32_t vector_rows = height > 2 ? height - 2 : 0;
    return count - (scan.level.zero_counts ? scan.PaddingLanes() * vector_rows : 0);
}

template <class Lanes>
int32_t CountCombsRawByRows(const CombCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    if (!RowScratchServes(*job.buffers, geometry.width)) {
        return ScalarKernels().count_combs_raw(job);
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, job.map);
    ClearMapEnds(scan);
    ImageRows<Lanes> rows(geometry, job.image);
    return CountRawRows(scan, job.comb_level, rows);
}

// Builds the bob image and counts it in the same sweep.
template <class Lanes>
int32_t BobCountByRows(const BobCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    if (!RowScratchServes(*job.buffers, geometry.width)) {
        return ScalarKernels().bob_count(job);
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, nullptr);
    BobRows<Lanes> rows(job);
    return CountRawRows(scan, job.comb_level, rows);
}

// The raw count of the bob image with the image left unwritten.
template <class Lanes>
int32_t BobCountOnlyByRows(const BobCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    if (!RowScratchServes(*job.buffers, geometry.width)) {
        return ScalarKernels().bob_count_only(job);
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, nullptr);
    return CountBobImageByRows(scan, job.comb_level, job.source);
}

// The band's rows of the bob image, counted from the frame's even rows
// its halo holds.
template <class Lanes>
int32_t BobCountBandByRows(const CombCountBandJob& job) {
    const FrameBand& band = job.band;
    const CountedRows counted = CountedRowsOf(band);
    if (band.geometry.width <= 0 || counted.first >= counted.end) {
        return 0;
    }
    if (!RowScratchServes(*job.buffers, band.geometry.width)) {
        return ScalarKernels().bob_count_band(job);
    }
    return CountBobBandRows(MakeBandScan<Lanes>(job), job.comb_level, job.rows, counted);
}

template <class Lanes>
void InstallCombCountKernels(KernelTable& table) {
    table.count_combs = CountCombsByRows<Lanes>;
    table.count_combs_raw = CountCombsRawByRows<Lanes>;
    table.bob_count = BobCountByRows<Lanes>;
    table.bob_count_only = BobCountOnlyByRows<Lanes>;
    table.render_display = RenderDisplayByRows<Lanes>;
    table.count_combs_band = CountCombsBandByRows<Lanes>;
    table.bob_count_band = BobCountBandByRows<Lanes>;
}

}  // namespace
}  // namespace medianfilter::x86
