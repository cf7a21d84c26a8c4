#pragma once

// The row machinery of the comb kernels, written once over a lane type
// (LanesSse2, LanesAvx2): lumas gathered from packed pixels into rows of
// scratch, second differences and the level tests on them, counts summed
// across a row, map values put back into the map. Included through
// comb_count_body.h; everything here has internal linkage.

#include <cstdint>

#include "filter/pixel.h"
#include "filter/work_buffers.h"

namespace medianfilter::x86 {
namespace {

// A layout of the scratch rows for sweeps that keep their rings apart: a
// ring of lumas for the three rows of a second difference (the raw count
// uses it), a ring of the level-filtered second differences for the five
// rows of a run, and one row of map values.
constexpr int32_t kLumaRing = 3;
constexpr int32_t kLevelRing = 5;
constexpr int32_t kFirstLevelSlot = kLumaRing;
constexpr int32_t kMapSlot = kLumaRing + kLevelRing;
static_assert(kMapSlot + 1 <= kScratchRows, "the rings must fit the work buffers' row scratch");

constexpr int32_t kComponents = 3;
// Lane counts are flushed into 32-bit totals before a sixteen-bit lane could
// overflow.
constexpr int32_t kFlushVectors = 8192;

constexpr int32_t kLowestInt16 = -32768;
constexpr int32_t kHighestInt16 = 32767;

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
    // A second difference is significant above the first or below the
    // second (the magnitude at full width above the level).
    Vector significant_above;
    Vector significant_below;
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
    // A level of 32768 or more leaves nothing significant: no value is above
    // 32767 or below -32768.
    const int32_t level = ClampTo(comb_level, 0, kHighestInt16);
    tests.significant_above = Lanes::Fill(static_cast<int16_t>(level));
    tests.significant_below = Lanes::Fill(static_cast<int16_t>(comb_level > kHighestInt16 ? kLowestInt16 : -level));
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
    // Frame row r lies at row r - origin of the image: 0 for a whole frame,
    // the first row held for a band's buffer.
    int32_t origin;
    LumaGather<Lanes> gather;
    LevelTests<Lanes> level;

    int16_t* Slot(int32_t slot) const { return scratch + slot * scratch_pitch; }
    const Pixel* ImageRow(const Pixel* image, int32_t row) const {
        return image + static_cast<int64_t>(row - origin) * geometry.stride;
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
    scan.origin = 0;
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
    if constexpr (Lanes::kSelectsAtOnce) {
        return Lanes::Select(gather.masks[2], third, Lanes::Select(gather.masks[1], second, first));
    } else {
        return Lanes::Or(Lanes::Or(Lanes::And(first, gather.masks[0]), Lanes::And(second, gather.masks[1])),
                         Lanes::And(third, gather.masks[2]));
    }
}

// What a gather needs of a scan, for loops that keep their own copy: the
// vector stores may alias anything, so fields read through a reference
// would be read again after every store.
template <class Lanes>
struct BlockGather {
    LumaGather<Lanes> gather;
    int32_t whole_end;  // the end of the blocks that lie inside the width
    int32_t width;
};

template <class Lanes>
BlockGather<Lanes> BlockGatherOf(const RowScan<Lanes>& scan) {
    return BlockGather<Lanes>{scan.gather, scan.whole_blocks * Lanes::kLanes, scan.geometry.width};
}

// The lumas of the partial block at the end of a row, from pixel x: one
// pixel at a time, zeros past the width.
template <class Lanes>
[[gnu::noinline]] void GatherTail(int32_t width, const Pixel* row, int32_t x, int16_t* lumas) {
    for (int32_t tail = x; tail < x + Lanes::kLanes; ++tail) {
        lumas[tail] = tail < width ? row[tail].y : int16_t{0};
    }
}

template <class Lanes>
void GatherTail(const RowScan<Lanes>& scan, const Pixel* row, int32_t x, int16_t* lumas) {
    GatherTail<Lanes>(scan.geometry.width, row, x, lumas);
}

// The lumas of the block of pixels from x (a multiple of kLanes), stored
// into the row's lumas and returned. Reads exactly the row's width pixels: a
// vector block only where all its pixels are in use.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector GatherBlock(const BlockGather<Lanes>& blocks, const Pixel* row,
                                                                 int32_t x, int16_t* lumas) {
    constexpr int32_t lanes = Lanes::kLanes;
    if (x < blocks.whole_end) [[likely]] {
        const int16_t* first = reinterpret_cast<const int16_t*>(row + x);
        const auto gathered = CombineLumas(blocks.gather, Lanes::Load(first), Lanes::Load(first + lanes),
                                           Lanes::Load(first + 2 * lanes));
        Lanes::Store(lumas + x, gathered);
        return gathered;
    }
    GatherTail<Lanes>(blocks.width, row, x, lumas);
    return Lanes::Load(lumas + x);
}

template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector GatherBlock(const RowScan<Lanes>& scan, const Pixel* row,
                                                                 int32_t x, int16_t* lumas) {
    return GatherBlock(BlockGatherOf(scan), row, x, lumas);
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
    return Lanes::Magnitude(value);
}

template <class Lanes>
typename Lanes::Vector Counted(const LevelTests<Lanes>& level, typename Lanes::Vector magnitude) {
    return Lanes::Or(Lanes::Greater(magnitude, level.counted_above), level.count_every);
}

// All-ones in the lanes whose second difference has a magnitude above the
// level.
template <class Lanes>
typename Lanes::Vector BeyondLevel(const LevelTests<Lanes>& level, typename Lanes::Vector difference) {
    return Lanes::Or(Lanes::Greater(difference, level.significant_above),
                     Lanes::Greater(level.significant_below, difference));
}

// A second difference with its value zeroed when its magnitude is within
// the level: the alternation test on such values then stands for the
// magnitude tests as well, since a zero never alternates.
template <class Lanes>
typename Lanes::Vector Significant(const LevelTests<Lanes>& level, typename Lanes::Vector difference) {
    return Lanes::And(BeyondLevel(level, difference), difference);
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
};

// Puts one block's map values into the y slots of its pixels in a map row. A
// value's lane is where its pixel's y slot lies in one of the block's three
// vectors, so the gather masks put it back: the cb and cr slots are read and
// stored back unchanged. The partial block at the end of a row goes pixel by
// pixel, so that the pixels past the width are not touched.
template <class Lanes>
[[gnu::always_inline]] inline void PutMapBlock(const BlockGather<Lanes>& blocks, Pixel* map_row, int32_t x,
                                               typename Lanes::Vector values) {
    constexpr int32_t lanes = Lanes::kLanes;
    if (x < blocks.whole_end) [[likely]] {
        int16_t* slots = reinterpret_cast<int16_t*>(map_row + x);
        for (int32_t vector = 0; vector < kComponents; ++vector) {
            int16_t* address = slots + vector * lanes;
            Lanes::Store(address, Lanes::Select(blocks.gather.masks[vector], values, Lanes::Load(address)));
        }
        return;
    }
    int16_t tail[lanes];
    Lanes::Store(tail, values);
    for (int32_t lane = 0; x + lane < blocks.width; ++lane) {
        map_row[x + lane].y = tail[lane];
    }
}

template <class Lanes>
[[gnu::always_inline]] inline void PutMapBlock(const RowScan<Lanes>& scan, Pixel* map_row, int32_t x,
                                               typename Lanes::Vector values) {
    PutMapBlock(BlockGatherOf(scan), map_row, x, values);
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

// The ring slots for the sweep that gathers `row`.
template <class Lanes>
SweepSlots SlotsForRow(const RowScan<Lanes>& scan, int32_t row) {
    SweepSlots slots;
    slots.lumas = scan.Slot(row % kLumaRing);
    slots.lumas_above = scan.Slot((row + kLumaRing - 1) % kLumaRing);
    slots.lumas_two_above = scan.Slot((row + kLumaRing - 2) % kLumaRing);
    return slots;
}

}  // namespace
}  // namespace medianfilter::x86
