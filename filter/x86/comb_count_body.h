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
// only the map, written per pixel, needs to know which pixel a lane holds.
template <class Lanes>
struct LumaGather {
    typename Lanes::Vector masks[kComponents];
    int32_t pixel_of_lane[Lanes::kLanes];
};

template <class Lanes>
LumaGather<Lanes> MakeLumaGather() {
    constexpr int32_t lanes = Lanes::kLanes;
    LumaGather<Lanes> gather;
    for (int32_t vector = 0; vector < kComponents; ++vector) {
        int16_t mask[lanes];
        for (int32_t lane = 0; lane < lanes; ++lane) {
            const int32_t entry = vector * lanes + lane;
            const bool is_luma = entry % kComponents == 0;
            mask[lane] = is_luma ? int16_t{-1} : int16_t{0};
            if (is_luma) {
                gather.pixel_of_lane[lane] = entry / kComponents;
            }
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

// Reads exactly the row's width pixels: a vector block only where all its
// pixels are in use, the tail one pixel at a time.
template <class Lanes>
void GatherLumas(const RowScan<Lanes>& scan, const Pixel* row, int16_t* lumas) {
    constexpr int32_t lanes = Lanes::kLanes;
    const auto* components = reinterpret_cast<const int16_t*>(row);
    const auto& masks = scan.gather.masks;
    for (int32_t block = 0; block < scan.whole_blocks; ++block) {
        const int16_t* first = components + block * lanes * kComponents;
        const auto gathered = Lanes::Or(Lanes::Or(Lanes::And(Lanes::Load(first), masks[0]),
                                                  Lanes::And(Lanes::Load(first + lanes), masks[1])),
                                        Lanes::And(Lanes::Load(first + 2 * lanes), masks[2]));
        Lanes::Store(lumas + block * lanes, gathered);
    }
    for (int32_t x = scan.whole_blocks * lanes; x < scan.geometry.width; ++x) {
        lumas[x] = row[x].y;
    }
    for (int32_t x = scan.geometry.width; x < scan.padded_width; ++x) {
        lumas[x] = 0;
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

// The second differences of one row with every value whose magnitude is
// within the level zeroed: the alternation test on these values then stands
// for the magnitude tests as well, since a zero never alternates.
template <class Lanes>
void SignificantDifferences(const RowScan<Lanes>& scan, const int16_t* above, const int16_t* centre,
                            const int16_t* below, int16_t* significant) {
    for (int32_t x = 0; x < scan.padded_width; x += Lanes::kLanes) {
        const auto difference = SecondDifference<Lanes>(Lanes::Load(above + x), Lanes::Load(centre + x),
                                                        Lanes::Load(below + x));
        const auto excess = Lanes::SaturatingSubUnsigned(WrappingMagnitude<Lanes>(difference), scan.level.significant);
        Lanes::Store(significant + x, Lanes::AndNot(Lanes::Equal(excess, Lanes::Zero()), difference));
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

// The five significant-difference rows around one row of the run test.
struct RunRows {
    const int16_t* rows[kLevelRing];
};

// Counts one row of the run test over the padded width; with a map, leaves
// the row's map values (lane order) in the map slot.
template <class Lanes>
int32_t CountRunRow(const RowScan<Lanes>& scan, const RunRows& run) {
    using Vector = typename Lanes::Vector;
    const int16_t* centre_row = run.rows[2];
    int16_t* map_values = scan.map != nullptr ? scan.Slot(kMapSlot) : nullptr;
    const Vector zero_counted = Counted<Lanes>(scan.level, Lanes::Zero());
    Vector total = Lanes::Zero();
    for (int32_t start = 0; start < scan.padded_width; start += kFlushVectors * Lanes::kLanes) {
        const int32_t end = scan.padded_width - start > kFlushVectors * Lanes::kLanes
                                ? start + kFlushVectors * Lanes::kLanes
                                : scan.padded_width;
        Vector lane_counts = Lanes::Zero();
        for (int32_t x = start; x < end; x += Lanes::kLanes) {
            const Vector centre = Lanes::Load(centre_row + x);
            Vector counted = zero_counted;
            Vector magnitude = Lanes::Zero();
            if (!Lanes::IsZero(centre)) {
                const Vector keep =
                    RunAlternates<Lanes>(Lanes::Load(run.rows[0] + x), Lanes::Load(run.rows[1] + x), centre,
                                         Lanes::Load(run.rows[3] + x), Lanes::Load(run.rows[4] + x));
                magnitude = WrappingMagnitude<Lanes>(Lanes::And(keep, centre));
                counted = Counted<Lanes>(scan.level, magnitude);
            }
            lane_counts = Lanes::Sub(lane_counts, counted);
            if (map_values != nullptr) {
                Lanes::Store(map_values + x, Lanes::And(counted, magnitude));
            }
        }
        total = Lanes::AccumulateLanes(total, lane_counts);
    }
    return Lanes::SumOf32(total);
}

// The raw count of one row: every second difference on its own.
template <class Lanes>
int32_t CountRawRow(const RowScan<Lanes>& scan, const int16_t* above, const int16_t* centre, const int16_t* below) {
    using Vector = typename Lanes::Vector;
    int16_t* map_values = scan.map != nullptr ? scan.Slot(kMapSlot) : nullptr;
    Vector total = Lanes::Zero();
    for (int32_t start = 0; start < scan.padded_width; start += kFlushVectors * Lanes::kLanes) {
        const int32_t end = scan.padded_width - start > kFlushVectors * Lanes::kLanes
                                ? start + kFlushVectors * Lanes::kLanes
                                : scan.padded_width;
        Vector lane_counts = Lanes::Zero();
        for (int32_t x = start; x < end; x += Lanes::kLanes) {
            const Vector magnitude = WrappingMagnitude<Lanes>(
                SecondDifference<Lanes>(Lanes::Load(above + x), Lanes::Load(centre + x), Lanes::Load(below + x)));
            const Vector counted = Counted<Lanes>(scan.level, magnitude);
            lane_counts = Lanes::Sub(lane_counts, counted);
            if (map_values != nullptr) {
                Lanes::Store(map_values + x, Lanes::And(counted, magnitude));
            }
        }
        total = Lanes::AccumulateLanes(total, lane_counts);
    }
    return Lanes::SumOf32(total);
}

// Puts the map slot's values (lane order within each block) into the y
// slots of one map row.
template <class Lanes>
void WriteMapRow(const RowScan<Lanes>& scan, int32_t row) {
    constexpr int32_t lanes = Lanes::kLanes;
    const int16_t* values = scan.Slot(kMapSlot);
    Pixel* out = scan.MapRow(row);
    for (int32_t block = 0; block < scan.whole_blocks; ++block) {
        const int32_t first = block * lanes;
        for (int32_t lane = 0; lane < lanes; ++lane) {
            out[first + scan.gather.pixel_of_lane[lane]].y = values[first + lane];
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

template <class Lanes>
RunRows RunRowsAround(const RowScan<Lanes>& scan, int32_t row) {
    RunRows run;
    for (int32_t offset = 0; offset < kLevelRing; ++offset) {
        run.rows[offset] = scan.Slot(kFirstLevelSlot + (row - 2 + offset) % kLevelRing);
    }
    return run;
}

// The rows from kFirstRunRow to height - 1 - kFirstRunRow, in one sweep
// down the image.
template <class Lanes>
int32_t CountRunRows(const RowScan<Lanes>& scan, const Pixel* image) {
    const int32_t height = scan.geometry.height;
    int32_t count = 0;
    for (int32_t row = 0; row < height; ++row) {
        GatherLumas(scan, scan.ImageRow(image, row), scan.Slot(row % kLumaRing));
        if (row < 2) {
            continue;
        }
        const int32_t difference_row = row - 1;
        SignificantDifferences(scan, scan.Slot((row - 2) % kLumaRing), scan.Slot(difference_row % kLumaRing),
                               scan.Slot(row % kLumaRing),
                               scan.Slot(kFirstLevelSlot + difference_row % kLevelRing));
        const int32_t run_row = difference_row - 2;
        if (run_row < kFirstRunRow) {
            continue;
        }
        count += CountRunRow(scan, RunRowsAround(scan, run_row));
        if (scan.map != nullptr) {
            WriteMapRow(scan, run_row);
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

// The raw count over the rows that `next_row(row)` hands over, one by one
// from the top.
template <class Lanes, class NextRow>
int32_t CountRawRows(const RowScan<Lanes>& scan, NextRow&& next_row) {
    const int32_t height = scan.geometry.height;
    int32_t count = 0;
    for (int32_t row = 0; row < height; ++row) {
        GatherLumas(scan, next_row(row), scan.Slot(row % kLumaRing));
        if (row < 2) {
            continue;
        }
        const int32_t counted_row = row - 1;
        count += CountRawRow(scan, scan.Slot((row - 2) % kLumaRing), scan.Slot(counted_row % kLumaRing),
                             scan.Slot(row % kLumaRing));
        if (scan.map != nullptr) {
            WriteMapRow(scan, counted_row);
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
    return CountRawRows(scan, [&](int32_t row) { return scan.ImageRow(job.image, row); });
}

// (above + below) / 2 truncated toward zero, for every component: the
// floor of the average from halves, then one up where the sum is odd and
// negative.
template <class Lanes>
void AverageRows(const int16_t* above, const int16_t* below, int16_t* out, int32_t entries) {
    const auto one = Lanes::Fill(1);
    int32_t i = 0;
    for (; i + Lanes::kLanes <= entries; i += Lanes::kLanes) {
        const auto a = Lanes::Load(above + i);
        const auto b = Lanes::Load(below + i);
        const auto floor = Lanes::Add(Lanes::Add(Lanes::ShiftRightArithmetic1(a), Lanes::ShiftRightArithmetic1(b)),
                                      Lanes::And(Lanes::And(a, b), one));
        const auto toward_zero = Lanes::And(Lanes::And(Lanes::Xor(a, b), one), Lanes::SignBit(floor));
        Lanes::Store(out + i, Lanes::Add(floor, toward_zero));
    }
    for (; i < entries; ++i) {
        out[i] = static_cast<int16_t>((static_cast<int32_t>(above[i]) + below[i]) / 2);
    }
}

// Even rows copied, odd rows interpolated from the rows around them (the
// last odd row from the row above alone).
template <class Lanes>
const Pixel* BuildBobRow(const BobCountJob& job, int32_t row) {
    const FrameGeometry& geometry = job.geometry;
    const int64_t stride = geometry.stride;
    Pixel* out = job.target + row * stride;
    if (row % 2 == 0) {
        std::memcpy(out, job.source + row * stride, static_cast<std::size_t>(geometry.width) * sizeof(Pixel));
        return out;
    }
    const Pixel* above = job.source + (row - 1) * stride;
    const Pixel* below = row < geometry.height - 1 ? job.source + (row + 1) * stride : above;
    AverageRows<Lanes>(reinterpret_cast<const int16_t*>(above), reinterpret_cast<const int16_t*>(below),
                       reinterpret_cast<int16_t*>(out), geometry.width * kComponents);
    return out;
}

// Builds the bob image and counts it in the same sweep, each bob row
// counted while it is still in cache.
template <class Lanes>
int32_t BobCountByRows(const BobCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    const RowScan<Lanes> scan = MakeRowScan<Lanes>(geometry, job.comb_level, *job.buffers, nullptr);
    return CountRawRows(scan, [&](int32_t row) { return BuildBobRow<Lanes>(job, row); });
}

template <class Lanes>
void InstallCombCountKernels(KernelTable& table) {
    table.count_combs = CountCombsByRows<Lanes>;
    table.count_combs_raw = CountCombsRawByRows<Lanes>;
    table.bob_count = BobCountByRows<Lanes>;
}

}  // namespace
}  // namespace medianfilter::x86
