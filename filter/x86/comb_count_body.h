#pragma once

// The comb counts and the bob image walked row by row, written once over a
// lane type (LanesSse2, LanesAvx2). Included by the file of each instruction
// set after its lanes header; everything here has internal linkage.
//
// Each row's lumas are gathered once into a ring of rows, each second
// difference is computed once into a second ring, and the run test of five
// rows reads that ring. The results equal the column-wise reference bit for
// bit, map included.

#include <cstdint>
#include <cstring>

#include "filter/kernels.h"
#include "filter/pixel.h"
#include "filter/work_buffers.h"

namespace medianfilter::x86 {
namespace {

// Scratch rows: a ring of lumas for the three rows of a second difference,
// a ring of the level-filtered second differences for the five rows of a
// run, and one row of map values.
constexpr int32_t kLumaRing = 3;
constexpr int32_t kLevelRing = 5;
constexpr int32_t kFirstLevelSlot = kLumaRing;
constexpr int32_t kMapSlot = kLumaRing + kLevelRing;
static_assert(kMapSlot + 1 <= kScratchRows, "the rings must fit the work buffers' row scratch");

// The run test reaches two rows either side, and the end rows of a column
// hold no second difference, so rows before this one (and as many at the
// bottom) can never count.
constexpr int32_t kFirstRunRow = 3;
constexpr int32_t kComponents = 3;
// Lane counts are flushed into 32-bit totals before a sixteen-bit lane could
// overflow.
constexpr int32_t kFlushVectors = 8192;

constexpr int32_t kLowestInt16 = -32768;
constexpr int32_t kHighestInt16 = 32767;
constexpr int32_t kHighestUint16 = 65535;

int32_t ClampTo(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// The lumas of kLanes consecutive pixels lie in three vectors; since three
// and the lane count share no factor, their luma lanes are disjoint and fill
// every lane once. Masking and OR-ing the three gathers the lumas in a fixed
// lane order without any shuffle: the vertical arithmetic does not care, and
// the map's values go back to their pixels through the same masks.
template <class Lanes>
struct LumaGather {
    typename Lanes::Vector masks[kComponents];
};

template <class Lanes>
LumaGather<Lanes> MakeLumaGather() {
    constexpr int32_t lanes = Lanes::kLanes;
    LumaGather<Lanes> gather;
    for (int32_t vector = 0; vector < kComponents; ++vector) {
        int16_t mask[lanes];
        for (int32_t lane = 0; lane < lanes; ++lane) {
            const int32_t entry = vector * lanes + lane;
            mask[lane] = entry % kComponents == 0 ? int16_t{-1} : int16_t{0};
        }
        gather.masks[vector] = Lanes::Load(mask);
    }
    return gather;
}

// comb_level in the forms the lane tests need. It is any int32: values
// beyond the sixteen-bit range clamp to ones that give the same answers.
template <class Lanes>
struct LevelTests {
    using Vector = typename Lanes::Vector;
    // Full-width magnitudes (read unsigned) at or below this are zeroed.
    Vector significant;
    // The narrowed magnitude counts when above this (signed)...
    Vector counted_above;
    // ... or always, for a level below every sixteen-bit value.
    Vector count_every;
    // A zero magnitude counts (negative levels), lanes past the width too.
    bool zero_counts;
};

template <class Lanes>
LevelTests<Lanes> MakeLevelTests(int32_t comb_level) {
    LevelTests<Lanes> tests;
    tests.significant = Lanes::Fill(static_cast<int16_t>(ClampTo(comb_level, 0, kHighestUint16)));
    tests.counted_above = Lanes::Fill(static_cast<int16_t>(ClampTo(comb_level, kLowestInt16, kHighestInt16)));
    tests.count_every = comb_level < kLowestInt16 ? Lanes::Fill(-1) : Lanes::Zero();
    tests.zero_counts = comb_level < 0;
    return tests;
}

template <class Lanes>
struct RowScan {
    FrameGeometry geometry;
    int32_t whole_blocks;  // blocks of kLanes pixels that lie inside the width
    int32_t padded_width;  // the width rounded up to whole vectors
    int16_t* scratch;
    int64_t scratch_pitch;
    Pixel* map;
    LumaGather<Lanes> gather;
    LevelTests<Lanes> level;

    int16_t* Slot(int32_t slot) const { return scratch + slot * scratch_pitch; }
    const Pixel* ImageRow(const Pixel* image, int32_t row) const {
        return image + static_cast<int64_t>(row) * geometry.stride;
    }
    Pixel* MapRow(int32_t row) const { return map + static_cast<int64_t>(row) * geometry.stride; }
    // Lanes past the width hold zero lumas; they count only at a negative
    // level, and the totals take them out again.
    int32_t PaddingLanes() const { return padded_width - geometry.width; }
};

template <class Lanes>
RowScan<Lanes> MakeRowScan(const FrameGeometry& geometry, int32_t comb_level, WorkBuffers& buffers, Pixel* map) {
    constexpr int32_t lanes = Lanes::kLanes;
    RowScan<Lanes> scan;
    scan.geometry = geometry;
    scan.whole_blocks = geometry.width / lanes;
    scan.padded_width = (geometry.width + lanes - 1) / lanes * lanes;
    scan.scratch = buffers.row_scratch;
    scan.scratch_pitch = buffers.row_scratch_pitch;
    scan.map = map;
    scan.gather = MakeLumaGather<Lanes>();
    scan.level = MakeLevelTests<Lanes>(comb_level);
    return scan;
}

// The lumas of one block from its three vectors of pixels.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector CombineLumas(const LumaGather<Lanes>& gather,
                                                                  typename Lanes::Vector first,
                                                                  typename Lanes::Vector second,
                                                                  typename Lanes::Vector third) {
    return Lanes::Or(Lanes::Or(Lanes::And(first, gather.masks[0]), Lanes::And(second, gather.masks[1])),
                     Lanes::And(third, gather.masks[2]));
}

// The lumas of the partial block at the end of a row, from pixel x: one
// pixel at a time, zeros past the width.
template <class Lanes>
[[gnu::noinline]] void GatherTail(const RowScan<Lanes>& scan, const Pixel* row, int32_t x, int16_t* lumas) {
    for (int32_t tail = x; tail < x + Lanes::kLanes; ++tail) {
        lumas[tail] = tail < scan.geometry.width ? row[tail].y : int16_t{0};
    }
}

// The lumas of the block of pixels from x (a multiple of kLanes), stored
// into the row's lumas and returned. Reads exactly the row's width pixels: a
// vector block only where all its pixels are in use.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector GatherBlock(const RowScan<Lanes>& scan, const Pixel* row,
                                                                 int32_t x, int16_t* lumas) {
    constexpr int32_t lanes = Lanes::kLanes;
    if (x < scan.whole_blocks * lanes) [[likely]] {
        const int16_t* first = reinterpret_cast<const int16_t*>(row + x);
        const auto gathered = CombineLumas(scan.gather, Lanes::Load(first), Lanes::Load(first + lanes),
                                           Lanes::Load(first + 2 * lanes));
        Lanes::Store(lumas + x, gathered);
        return gathered;
    }
    GatherTail(scan, row, x, lumas);
    return Lanes::Load(lumas + x);
}

template <class Lanes>
void GatherLumas(const RowScan<Lanes>& scan, const Pixel* row, int16_t* lumas) {
    for (int32_t x = 0; x < scan.padded_width; x += Lanes::kLanes) {
        GatherBlock(scan, row, x, lumas);
    }
}

// 2 * centre - above - below, wrapping at sixteen bits like the reference.
template <class Lanes>
typename Lanes::Vector SecondDifference(typename Lanes::Vector above, typename Lanes::Vector centre,
                                        typename Lanes::Vector below) {
    return Lanes::Sub(Lanes::Sub(Lanes::Add(centre, centre), above), below);
}

// Negation wraps, so -32768 stays -32768: read signed, the narrowed
// magnitude; read unsigned, the full-width one (32768).
template <class Lanes>
typename Lanes::Vector WrappingMagnitude(typename Lanes::Vector value) {
    return Lanes::Max(value, Lanes::Sub(Lanes::Zero(), value));
}

template <class Lanes>
typename Lanes::Vector Counted(const LevelTests<Lanes>& level, typename Lanes::Vector magnitude) {
    return Lanes::Or(Lanes::Greater(magnitude, level.counted_above), level.count_every);
}

// A second difference with its value zeroed when its magnitude is within
// the level: the alternation test on such values then stands for the
// magnitude tests as well, since a zero never alternates.
template <class Lanes>
typename Lanes::Vector Significant(const LevelTests<Lanes>& level, typename Lanes::Vector difference) {
    const auto excess = Lanes::SaturatingSubUnsigned(WrappingMagnitude<Lanes>(difference), level.significant);
    return Lanes::AndNot(Lanes::Equal(excess, Lanes::Zero()), difference);
}

template <class Lanes>
void SignificantDifferences(const RowScan<Lanes>& scan, const int16_t* above, const int16_t* centre,
                            const int16_t* below, int16_t* significant) {
    for (int32_t x = 0; x < scan.padded_width; x += Lanes::kLanes) {
        const auto difference = SecondDifference<Lanes>(Lanes::Load(above + x), Lanes::Load(centre + x),
                                                        Lanes::Load(below + x));
        Lanes::Store(significant + x, Significant<Lanes>(scan.level, difference));
    }
}

// All five non-zero, and each row's sign opposite to the next: the outer
// two share the centre's sign bit, the inner two have the other one.
template <class Lanes>
typename Lanes::Vector RunAlternates(typename Lanes::Vector far_above, typename Lanes::Vector above,
                                     typename Lanes::Vector centre, typename Lanes::Vector below,
                                     typename Lanes::Vector far_below) {
    const auto zero = Lanes::Zero();
    const auto inner_differ = Lanes::And(Lanes::Xor(above, centre), Lanes::Xor(below, centre));
    const auto outer_differ = Lanes::Or(Lanes::Xor(far_above, centre), Lanes::Xor(far_below, centre));
    const auto signs_alternate = Lanes::SignMask(Lanes::AndNot(outer_differ, inner_differ));
    const auto any_zero =
        Lanes::Or(Lanes::Or(Lanes::Equal(far_above, zero), Lanes::Equal(above, zero)),
                  Lanes::Or(Lanes::Equal(centre, zero), Lanes::Or(Lanes::Equal(below, zero), Lanes::Equal(far_below, zero))));
    return Lanes::AndNot(any_zero, signs_alternate);
}

// Sums, over the padded width, the lanes that count_block(x) marks for the
// block from x; sixteen-bit lane totals are flushed before they can wrap.
template <class Lanes, class CountBlock>
int32_t CountAcrossRow(const RowScan<Lanes>& scan, CountBlock&& count_block) {
    constexpr int32_t chunk = kFlushVectors * Lanes::kLanes;
    auto total = Lanes::Zero();
    for (int32_t start = 0; start < scan.padded_width; start += chunk) {
        const int32_t end = scan.padded_width - start > chunk ? start + chunk : scan.padded_width;
        auto lane_counts = Lanes::Zero();
        for (int32_t x = start; x < end; x += Lanes::kLanes) {
            lane_counts = Lanes::Sub(lane_counts, count_block(x));
        }
        total = Lanes::AccumulateLanes(total, lane_counts);
    }
    return Lanes::SumOf32(total);
}

// Where one sweep row reads and writes in the rings.
struct SweepSlots {
    int16_t* lumas;  // the new row's lumas
    const int16_t* lumas_above;
    const int16_t* lumas_two_above;
    int16_t* significant;  // the row above's significant differences, written now
    // For the run test: the four rows of significant differences before
    // that one, oldest first; the run's centre is run[2].
    const int16_t* run[kLevelRing - 1];
};

// One row of the run test in the same sweep that gathers the lumas two rows
// below it and the second differences of the row below its neighbour; with
// a map, leaves the row's map values (lane order) in the map slot.
template <class Lanes>
int32_t SweepRunRow(const RowScan<Lanes>& shared_scan, const Pixel* row, const SweepSlots& shared_slots) {
    using Vector = typename Lanes::Vector;
    // Local copies: the vector stores may alias anything, so fields read
    // through references would be read again after every store.
    const RowScan<Lanes> scan = shared_scan;
    const SweepSlots slots = shared_slots;
    int16_t* map_values = scan.map != nullptr ? scan.Slot(kMapSlot) : nullptr;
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
        if (!Lanes::IsZero(centre)) {
            const Vector keep = RunAlternates<Lanes>(Lanes::Load(slots.run[0] + x), Lanes::Load(slots.run[1] + x),
                                                     centre, Lanes::Load(slots.run[3] + x), newest);
            magnitude = WrappingMagnitude<Lanes>(Lanes::And(keep, centre));
            counted = Counted<Lanes>(scan.level, magnitude);
        }
        if (map_values != nullptr) {
            Lanes::Store(map_values + x, Lanes::And(counted, magnitude));
        }
        return counted;
    });
}

// The raw count of the row above, in the sweep that gathers this row from
// `rows` (ImageRows or BobRows, begun at this row).
template <class Lanes, class Rows>
int32_t SweepRawRow(const RowScan<Lanes>& shared_scan, const Rows& shared_rows, const SweepSlots& shared_slots) {
    using Vector = typename Lanes::Vector;
    // Local copies, as in SweepRunRow.
    const RowScan<Lanes> scan = shared_scan;
    const Rows rows = shared_rows;
    const SweepSlots slots = shared_slots;
    int16_t* map_values = scan.map != nullptr ? scan.Slot(kMapSlot) : nullptr;
    return CountAcrossRow(scan, [&](int32_t x) {
        const Vector lumas = rows.Lumas(scan, x, slots.lumas);
        const Vector magnitude = WrappingMagnitude<Lanes>(SecondDifference<Lanes>(
            Lanes::Load(slots.lumas_two_above + x), Lanes::Load(slots.lumas_above + x), lumas));
        const Vector counted = Counted<Lanes>(scan.level, magnitude);
        if (map_values != nullptr) {
            Lanes::Store(map_values + x, Lanes::And(counted, magnitude));
        }
        return counted;
    });
}

// Puts the map slot's values into the y slots of one map row. A value's
// lane is where its pixel's y slot lies in one of the block's three vectors,
// so the gather masks put it back: the cb and cr slots are read and stored
// back unchanged, the pixels past the width are not touched.
template <class Lanes>
void WriteMapRow(const RowScan<Lanes>& scan, int32_t row) {
    constexpr int32_t lanes = Lanes::kLanes;
    const int16_t* values = scan.Slot(kMapSlot);
    Pixel* out = scan.MapRow(row);
    const auto& masks = scan.gather.masks;
    for (int32_t block = 0; block < scan.whole_blocks; ++block) {
        const auto block_values = Lanes::Load(values + block * lanes);
        int16_t* slots = reinterpret_cast<int16_t*>(out + block * lanes);
        for (int32_t vector = 0; vector < kComponents; ++vector) {
            int16_t* address = slots + vector * lanes;
            Lanes::Store(address, Lanes::Or(Lanes::AndNot(masks[vector], Lanes::Load(address)),
                                            Lanes::And(masks[vector], block_values)));
        }
    }
    for (int32_t x = scan.whole_blocks * lanes; x < scan.geometry.width; ++x) {
        out[x].y = values[x];
    }
}

template <class Lanes>
void ClearMapRow(const RowScan<Lanes>& scan, int32_t row) {
    Pixel* out = scan.MapRow(row);
    for (int32_t x = 0; x < scan.geometry.width; ++x) {
        out[x].y = 0;
    }
}

template <class Lanes>
void ClearMapEnds(const RowScan<Lanes>& scan) {
    if (scan.map != nullptr) {
        ClearMapRow(scan, 0);
        ClearMapRow(scan, scan.geometry.height - 1);
    }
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

// The ring slots for the sweep that gathers `row`.
template <class Lanes>
SweepSlots SlotsForRow(const RowScan<Lanes>& scan, int32_t row) {
    SweepSlots slots;
    slots.lumas = scan.Slot(row % kLumaRing);
    slots.lumas_above = scan.Slot((row + kLumaRing - 1) % kLumaRing);
    slots.lumas_two_above = scan.Slot((row + kLumaRing - 2) % kLumaRing);
    const int32_t difference_row = row - 1;
    slots.significant = scan.Slot(kFirstLevelSlot + (difference_row + kLevelRing) % kLevelRing);
    for (int32_t age = 0; age < kLevelRing - 1; ++age) {
        const int32_t earlier = difference_row - (kLevelRing - 1) + age;
        slots.run[age] = scan.Slot(kFirstLevelSlot + (earlier + 2 * kLevelRing) % kLevelRing);
    }
    return slots;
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
        } else {
            count += SweepRunRow(scan, pixels, slots);
            if (scan.map != nullptr) {
                WriteMapRow(scan, row - 3);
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
int32_t CountRawRows(const RowScan<Lanes>& scan, Rows& rows) {
    const int32_t height = scan.geometry.height;
    int32_t count = 0;
    for (int32_t row = 0; row < height; ++row) {
        rows.Begin(row, scan.whole_blocks * Lanes::kLanes);
        const SweepSlots slots = SlotsForRow(scan, row);
        if (row < 2) {
            for (int32_t x = 0; x < scan.padded_width; x += Lanes::kLanes) {
                rows.Lumas(scan, x, slots.lumas);
            }
            continue;
        }
        count += SweepRawRow(scan, rows, slots);
        if (scan.map != nullptr) {
            WriteMapRow(scan, row - 1);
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
    return CountRawRows(scan, rows);
}

// (above + below) / 2 truncated toward zero, for every component: the
// floor of the average from halves, then one up where the sum is odd and
// negative.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector TruncatingAverage(typename Lanes::Vector above,
                                                                       typename Lanes::Vector below) {
    const auto one = Lanes::Fill(1);
    const auto floor = Lanes::Add(Lanes::Add(Lanes::ShiftRightArithmetic1(above), Lanes::ShiftRightArithmetic1(below)),
                                  Lanes::And(Lanes::And(above, below), one));
    const auto toward_zero = Lanes::And(Lanes::And(Lanes::Xor(above, below), one), Lanes::SignBit(floor));
    return Lanes::Add(floor, toward_zero);
}

int16_t TruncatingAverage(int16_t above, int16_t below) {
    return static_cast<int16_t>((static_cast<int32_t>(above) + below) / 2);
}

// The rows of the bob image, each written into the target as the count
// sweeps it: even rows copied, odd rows interpolated from the rows around
// them (the last odd row from the row above alone). A block's lumas come
// from the vectors just written, without reading them back.
template <class Lanes>
class BobRows {
public:
    explicit BobRows(const BobCountJob& job)
        : source_(job.source), target_(job.target), geometry_(job.geometry), whole_pixels_(0) {}

    // Writes the row's partial block at the end first, so that its lumas can
    // be read back from the target.
    void Begin(int32_t row, int32_t whole_pixels) {
        const int64_t stride = geometry_.stride;
        whole_pixels_ = whole_pixels;
        out_ = target_ + row * stride;
        above_ = source_ + (row % 2 == 0 ? row : row - 1) * stride;
        below_ = row % 2 == 0 || row == geometry_.height - 1 ? above_ : above_ + 2 * stride;
        interpolated_ = below_ != above_;
        for (int32_t x = whole_pixels; x < geometry_.width; ++x) {
            out_[x] = Pixel{TruncatingAverage(above_[x].y, below_[x].y), TruncatingAverage(above_[x].cb, below_[x].cb),
                            TruncatingAverage(above_[x].cr, below_[x].cr)};
        }
    }

    [[gnu::always_inline]] typename Lanes::Vector Lumas(const RowScan<Lanes>& scan, int32_t x, int16_t* lumas) const {
        constexpr int32_t lanes = Lanes::kLanes;
        if (x >= whole_pixels_) [[unlikely]] {
            GatherTail(scan, out_, x, lumas);
            return Lanes::Load(lumas + x);
        }
        const int16_t* above = reinterpret_cast<const int16_t*>(above_ + x);
        const int16_t* below = reinterpret_cast<const int16_t*>(below_ + x);
        int16_t* out = reinterpret_cast<int16_t*>(out_ + x);
        const auto first = BobVector(above, below, interpolated_);
        const auto second = BobVector(above + lanes, below + lanes, interpolated_);
        const auto third = BobVector(above + 2 * lanes, below + 2 * lanes, interpolated_);
        Lanes::Store(out, first);
        Lanes::Store(out + lanes, second);
        Lanes::Store(out + 2 * lanes, third);
        const auto gathered = CombineLumas(scan.gather, first, second, third);
        Lanes::Store(lumas + x, gathered);
        return gathered;
    }

private:
    // A copied row (above == below) needs no average: that of a value with
    // itself is the value.
    [[gnu::always_inline]] static typename Lanes::Vector BobVector(const int16_t* above, const int16_t* below,
                                                                   bool interpolated) {
        const auto upper = Lanes::Load(above);
        return interpolated ? TruncatingAverage<Lanes>(upper, Lanes::Load(below)) : upper;
    }

    const Pixel* source_;
    Pixel* target_;
    FrameGeometry geometry_;
    int32_t whole_pixels_;
    bool interpolated_ = false;
    Pixel* out_ = nullptr;
    const Pixel* above_ = nullptr;
    const Pixel* below_ = nullptr;
};

// Builds the bob image and counts it in the same sweep.
template <class Lanes>
int32_t BobCountByRows(const BobCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, nullptr);
    BobRows<Lanes> rows(job);
    return CountRawRows(scan, rows);
}

template <class Lanes>
void InstallCombCountKernels(KernelTable& table) {
    table.count_combs = CountCombsByRows<Lanes>;
    table.count_combs_raw = CountCombsRawByRows<Lanes>;
    table.bob_count = BobCountByRows<Lanes>;
}

}  // namespace
}  // namespace medianfilter::x86
