#pragma once

// The comb count, the raw count, the bob image and the judgement display
// walked row by row, written once over a lane type (LanesSse2, LanesAvx2).
// Included by the file of each instruction set after its lanes header;
// everything here has internal linkage.
//
// Each row's lumas are gathered once into a ring of rows, each second
// difference is computed once into a second ring, and the run test of five
// rows reads that ring, all in one sweep per row. The results equal the
// column-wise reference bit for bit, map included.

#include <cstdint>

#include "filter/kernels.h"
#include "filter/pixel.h"
#include "filter/x86/bob_rows.h"
#include "filter/x86/comb_row_scan.h"
#include "filter/x86/display_rows.h"

namespace medianfilter::x86 {
namespace {

// The run test reaches two rows either side, and the end rows of a column
// hold no second difference, so rows before this one (and as many at the
// bottom) can never count.
constexpr int32_t kFirstRunRow = 3;

// The five values non-zero and each row's sign opposite to the next: the
// upper half of the product of each pair of neighbours is then negative.
template <class Lanes>
typename Lanes::Vector RunAlternates(typename Lanes::Vector far_above, typename Lanes::Vector above,
                                     typename Lanes::Vector centre, typename Lanes::Vector below,
                                     typename Lanes::Vector far_below) {
    const auto upper_pairs = Lanes::And(Lanes::MultiplyHigh(far_above, above), Lanes::MultiplyHigh(above, centre));
    const auto lower_pairs = Lanes::And(Lanes::MultiplyHigh(centre, below), Lanes::MultiplyHigh(below, far_below));
    return Lanes::SignMask(Lanes::And(upper_pairs, lower_pairs));
}

// Three rows of significant differences that alternate: negative lanes where
// all three are non-zero and the middle one's sign differs from both. A run
// of five alternates where the triple ending at its centre and the triple
// starting there both do, so each triple is worked out once, kept in a ring
// of two rows and used again two rows further down.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector AlternatingTriple(typename Lanes::Vector above,
                                                                       typename Lanes::Vector centre,
                                                                       typename Lanes::Vector below) {
    return Lanes::And(Lanes::MultiplyHigh(above, centre), Lanes::MultiplyHigh(centre, below));
}

// The ring of triples, after the map slot: the triple ending at row k lies in
// slot k % 2. The sweep that gathers row n reads the triple ending at the
// run's centre n - 3 and overwrites it with the one ending at n - 1.
constexpr int32_t kFirstTripleSlot = kMapSlot + 1;
constexpr int32_t kTripleRing = 2;
static_assert(kFirstTripleSlot + kTripleRing <= kScratchRows, "the triples must fit the work buffers' row scratch");

template <class Lanes>
int16_t* TriplesEndingAt(const RowScan<Lanes>& scan, int32_t row) {
    return scan.Slot(kFirstTripleSlot + row % kTripleRing);
}

// One row of the run test in the same sweep that gathers the lumas two rows
// below it and the second differences of the row below its neighbour; with
// a map, leaves the row's map values (lane order) in the map slot.
template <class Lanes, bool kWithMap>
int32_t SweepRunRow(const RowScan<Lanes>& shared_scan, const Pixel* row, const SweepSlots& shared_slots,
                    int16_t* triples, Pixel* map_row) {
    using Vector = typename Lanes::Vector;
    // Local copies: the vector stores may alias anything, so fields read
    // through references would be read again after every store.
    const RowScan<Lanes> scan = shared_scan;
    const SweepSlots slots = shared_slots;
    const Vector zero_counted = Counted<Lanes>(scan.level, Lanes::Zero());
    return CountAcrossRow(scan, [&](int32_t x) {
        const Vector lumas = GatherBlock(scan, row, x, slots.lumas);
        const Vector newest = Significant<Lanes>(
            scan.level, SecondDifference<Lanes>(Lanes::Load(slots.lumas_two_above + x),
                                                Lanes::Load(slots.lumas_above + x), lumas));
        Lanes::Store(slots.significant + x, newest);
        const Vector centre = Lanes::Load(slots.run[2] + x);
        Vector counted = zero_counted;
        Vector magnitude = Lanes::Zero();
        if (Lanes::IsZero(centre)) {
            // Every triple through a zero centre fails.
            Lanes::Store(triples + x, Lanes::Zero());
        } else {
            const Vector triple_below = AlternatingTriple<Lanes>(centre, Lanes::Load(slots.run[3] + x), newest);
            const Vector triple_above = Lanes::Load(triples + x);
            Lanes::Store(triples + x, triple_below);
            const Vector keep = Lanes::SignMask(Lanes::And(triple_above, triple_below));
            magnitude = Lanes::And(keep, WrappingMagnitude<Lanes>(centre));
            counted = Counted<Lanes>(scan.level, magnitude);
        }
        if constexpr (kWithMap) {
            PutMapBlock(scan, map_row, x, Lanes::And(counted, magnitude));
        }
        return counted;
    });
}

// The triples ending at the row above the one gathered, from the ring of
// significant differences, before any run can be tested.
template <class Lanes>
void AlternatingTriples(const RowScan<Lanes>& scan, const SweepSlots& slots, int16_t* triples) {
    for (int32_t x = 0; x < scan.padded_width; x += Lanes::kLanes) {
        Lanes::Store(triples + x, AlternatingTriple<Lanes>(Lanes::Load(slots.run[2] + x), Lanes::Load(slots.run[3] + x),
                                                           Lanes::Load(slots.significant + x)));
    }
}

// The raw count of the row above, in the sweep that gathers this row from
// `rows` (ImageRows or BobRows, begun at this row).
template <class Lanes, bool kWithMap, class Rows>
int32_t SweepRawRow(const RowScan<Lanes>& shared_scan, const Rows& shared_rows, const SweepSlots& shared_slots,
                    Pixel* map_row) {
    using Vector = typename Lanes::Vector;
    // Local copies, as in SweepRunRow.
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

// The rows that the run test can never pass: their values are 0, so they
// count only at a negative level.
template <class Lanes>
int32_t CountRowsOutsideRuns(const RowScan<Lanes>& scan) {
    const int32_t height = scan.geometry.height;
    int32_t count = 0;
    for (int32_t row = 1; row <= height - 2; ++row) {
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

// The rows from kFirstRunRow to height - 1 - kFirstRunRow, in one sweep
// down the image; each row of the run test is counted in the sweep that
// gathers the row three below it.
template <class Lanes>
int32_t CountRunRows(const RowScan<Lanes>& scan, const Pixel* image) {
    const int32_t height = scan.geometry.height;
    constexpr int32_t first_counting_row = kFirstRunRow + 3;
    int32_t count = 0;
    for (int32_t row = 0; row < height; ++row) {
        const Pixel* pixels = scan.ImageRow(image, row);
        const SweepSlots slots = SlotsForRow(scan, row);
        if (row < 2) {
            GatherLumas(scan, pixels, slots.lumas);
        } else if (row < first_counting_row) {
            GatherLumas(scan, pixels, slots.lumas);
            SignificantDifferences(scan, slots.lumas_two_above, slots.lumas_above, slots.lumas, slots.significant);
            if (row >= first_counting_row - kTripleRing) {
                AlternatingTriples(scan, slots, TriplesEndingAt(scan, row - 1));
            }
        } else {
            int16_t* triples = TriplesEndingAt(scan, row - 1);
            if (scan.map != nullptr) {
                Pixel* map_row = scan.MapRow(row - 3);
                count += SweepRunRow<Lanes, true>(scan, pixels, slots, triples, map_row);
                WriteMapTail(scan, map_row);
            } else {
                count += SweepRunRow<Lanes, false>(scan, pixels, slots, triples, nullptr);
            }
        }
    }
    const int32_t vector_rows = height - 2 * kFirstRunRow;
    return count - (scan.level.zero_counts ? scan.PaddingLanes() * vector_rows : 0);
}

template <class Lanes>
int32_t CountCombsByRows(const CombCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, job.map);
    ClearMapEnds(scan);
    int32_t count = CountRowsOutsideRuns(scan);
    if (geometry.height > 2 * kFirstRunRow) {
        count += CountRunRows(scan, job.image);
    }
    return count;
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
            Pixel* map_row = scan.MapRow(row - 1);
            count += SweepRawRow<Lanes, true>(scan, rows, slots, map_row);
            WriteMapTail(scan, map_row);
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
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, nullptr);
    BobRows<Lanes> rows(job);
    return CountRawRows(scan, job.comb_level, rows);
}

template <class Lanes>
void InstallCombCountKernels(KernelTable& table) {
    table.count_combs = CountCombsByRows<Lanes>;
    table.count_combs_raw = CountCombsRawByRows<Lanes>;
    table.bob_count = BobCountByRows<Lanes>;
    table.render_display = RenderDisplayByRows<Lanes>;
}

}  // namespace
}  // namespace medianfilter::x86
