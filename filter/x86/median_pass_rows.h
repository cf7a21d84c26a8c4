#pragma once

// The row-wise median pass, one body for every instruction set. Each
// instruction-set file defines its vector operations and includes this
// header; everything here has internal linkage, so that each file keeps its
// own copy, compiled for its own instruction set, and no inline function
// compiled with wide instructions can stand in for one of the plain build.
//
// The pass decides a block of pixels per vector: the lumas of a block come
// from the packed pixels with masks alone, because the luma lanes of three
// consecutive vectors of six-byte pixels are disjoint and together cover
// every lane. The lanes of such a gathered vector are in a fixed permuted
// order; every test is vertical or temporal, so the order does no harm, and
// a lane is mapped back to its column only for the few pixels that pass.
//
// The vector operations struct provides:
//   Vector, kLanes (16-bit lanes per vector),
//   Load (unaligned), LoadAligned, StoreAligned, Splat, Zero,
//   And, Or, AndNot (~a & b), Add, Sub, Max, Min (signed),
//   SubSaturateUnsigned, Equal, Greater (signed), ByteMask (one bit per byte)
//   and kAllBytes (ByteMask of all-ones).

#include <cstdint>
#include <cstring>

#include "filter/kernels.h"
#include "filter/median_pass.h"
#include "filter/work_buffers.h"

namespace medianfilter::x86 {
namespace {

// Rows y - 2d to y + 2d, with d at most 2, lie within five consecutive rows:
// a ring of five luma rows and one of five second-difference rows hold all
// that a row's decisions read.
constexpr int32_t kRingRows = 5;
static_assert(2 * kRingRows <= kScratchRows, "both rings live in the row scratch");

constexpr int32_t kComponentsPerPixel = 3;
constexpr int32_t kMaxLanes = 16;
// -1 on every luma of a run of packed pixels: three consecutive vectors of
// it are the masks that pick the lumas out of three vectors of pixels.
alignas(64) constexpr int16_t kLumaLaneMask[kComponentsPerPixel * kMaxLanes] = {
    -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0,
    -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0,
};

// Magnitudes of 16-bit second differences reach 32768; a threshold at or
// above it lets nothing through.
constexpr int32_t kMagnitudeCeiling = 32768;
// Luma differences to a neighbour frame reach 65535; a gate threshold above
// it stops every pixel.
constexpr int32_t kLumaDistanceCeiling = 65535;

// The column offset, within its block, of the pixel whose luma a gathered
// lane holds: lane l holds the pixel i with 3 * i = l modulo the lane count.
template <int32_t kLanes>
constexpr int32_t PixelOfLane(int32_t lane) {
    for (int32_t pixel = 0; pixel < kLanes; ++pixel) {
        if (kComponentsPerPixel * pixel % kLanes == lane) {
            return pixel;
        }
    }
    return -1;
}

template <int32_t kLanes>
struct LaneColumns {
    int8_t pixel[kLanes];
    constexpr LaneColumns() : pixel{} {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            pixel[lane] = static_cast<int8_t>(PixelOfLane<kLanes>(lane));
        }
    }
};

int16_t AsLaneBits(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Resolved once per pass.
struct RowPassFrame {
    const MedianPassJob& job;
    int32_t row_step;
    bool window_3x3;
    bool gate;          // the gate can stop a pixel at all
    int32_t blocks;     // whole vector blocks within columns 1 to width - 2
    int32_t tail_begin;  // first column after them
    int16_t magnitude_limit;  // the vector form of median_threshold
    int16_t distance_limit;   // temporal_threshold - 1, as an unsigned lane
    int16_t* luma_ring[kRingRows];
    int16_t* diff_ring[kRingRows];
};

const Pixel* RowOf(const Pixel* image, const FrameGeometry& geometry, int32_t y) {
    return image + static_cast<int64_t>(y) * geometry.stride;
}

void CopyRows(const MedianPassJob& job, int32_t first, int32_t end) {
    const size_t row_bytes = static_cast<size_t>(job.geometry.width) * sizeof(Pixel);
    for (int32_t y = first; y < end; ++y) {
        const int64_t offset = static_cast<int64_t>(y) * job.geometry.stride;
        std::memcpy(job.target + offset, job.source + offset, row_bytes);
    }
}

int32_t Wrap16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int32_t SecondDifferenceAt(const Pixel* source, const FrameGeometry& geometry, int32_t x, int32_t y, int32_t d) {
    const int32_t above = RowOf(source, geometry, y - d)[x].y;
    const int32_t centre = RowOf(source, geometry, y)[x].y;
    const int32_t below = RowOf(source, geometry, y + d)[x].y;
    return Wrap16(2 * centre - above - below);
}

int32_t Distance(int32_t a, int32_t b) {
    return a > b ? a - b : b - a;
}

// The whole decision for one pixel of a decided row, read from the images:
// for the columns that no vector block covers.
bool ScalarImpulse(const RowPassFrame& pass, int32_t x, int32_t y) {
    const MedianPassJob& job = pass.job;
    const FrameGeometry& geometry = job.geometry;
    const int32_t d = pass.row_step;
    const int32_t centre = SecondDifferenceAt(job.source, geometry, x, y, d);
    const int32_t magnitude = centre < 0 ? -centre : centre;
    if (magnitude <= job.median_threshold) {
        return false;
    }
    const int32_t above = SecondDifferenceAt(job.source, geometry, x, y - d, d);
    const int32_t below = SecondDifferenceAt(job.source, geometry, x, y + d, d);
    const bool alternates = (above < 0 && centre > 0 && below < 0) || (above > 0 && centre < 0 && below > 0);
    if (!alternates) {
        return false;
    }
    if (!pass.gate) {
        return true;
    }
    const int32_t luma = RowOf(job.source, geometry, y)[x].y;
    return Distance(luma, RowOf(job.prev_image, geometry, y)[x].y) >= job.temporal_threshold &&
           Distance(luma, RowOf(job.next_image, geometry, y)[x].y) >= job.temporal_threshold;
}

// Writes the window's middle candidate; returns whether it is another pixel.
bool ReplacePixel(const RowPassFrame& pass, int32_t x, int32_t y) {
    const MedianPassJob& job = pass.job;
    const Pixel* chosen = MedianCandidate(job.source, job.geometry, x, y, pass.row_step, pass.window_3x3);
    const int64_t index = static_cast<int64_t>(y) * job.geometry.stride + x;
    job.target[index] = *chosen;
    return chosen != job.source + index;
}

template <class Ops>
typename Ops::Vector GatherLumas(const Pixel* pixels, typename Ops::Vector mask0, typename Ops::Vector mask1,
                                 typename Ops::Vector mask2) {
    const auto* components = reinterpret_cast<const int16_t*>(pixels);
    const typename Ops::Vector part0 = Ops::And(Ops::Load(components), mask0);
    const typename Ops::Vector part1 = Ops::And(Ops::Load(components + Ops::kLanes), mask1);
    const typename Ops::Vector part2 = Ops::And(Ops::Load(components + 2 * Ops::kLanes), mask2);
    return Ops::Or(Ops::Or(part0, part1), part2);
}

template <class Ops>
void GatherLumaRow(const Pixel* row, int32_t blocks, int16_t* lumas) {
    const typename Ops::Vector mask0 = Ops::LoadAligned(kLumaLaneMask);
    const typename Ops::Vector mask1 = Ops::LoadAligned(kLumaLaneMask + Ops::kLanes);
    const typename Ops::Vector mask2 = Ops::LoadAligned(kLumaLaneMask + 2 * Ops::kLanes);
    const Pixel* block = row + 1;
    for (int32_t b = 0; b < blocks; ++b, block += Ops::kLanes) {
        Ops::StoreAligned(lumas + b * Ops::kLanes, GatherLumas<Ops>(block, mask0, mask1, mask2));
    }
}

// 2 * centre - above - below in 16-bit lanes: the wrap-around is the
// definition's own.
template <class Ops>
void SecondDifferenceRow(const int16_t* above, const int16_t* centre, const int16_t* below, int32_t blocks,
                         int16_t* diffs) {
    for (int32_t lane = 0; lane < blocks * Ops::kLanes; lane += Ops::kLanes) {
        const typename Ops::Vector middle = Ops::LoadAligned(centre + lane);
        const typename Ops::Vector doubled = Ops::Add(middle, middle);
        const typename Ops::Vector rest = Ops::Add(Ops::LoadAligned(above + lane), Ops::LoadAligned(below + lane));
        Ops::StoreAligned(diffs + lane, Ops::Sub(doubled, rest));
    }
}

// All-ones in the lanes whose luma differs from the neighbour's by at least
// the gate threshold.
template <class Ops>
typename Ops::Vector FarFrom(typename Ops::Vector lumas, typename Ops::Vector neighbour,
                             typename Ops::Vector distance_limit) {
    const typename Ops::Vector distance = Ops::Sub(Ops::Max(lumas, neighbour), Ops::Min(lumas, neighbour));
    const typename Ops::Vector zero = Ops::Zero();
    return Ops::AndNot(Ops::Equal(Ops::SubSaturateUnsigned(distance, distance_limit), zero),
                       Ops::Equal(zero, zero));
}

template <class Ops>
typename Ops::Vector PassGate(const RowPassFrame& pass, int32_t y, int32_t block, typename Ops::Vector selected) {
    const FrameGeometry& geometry = pass.job.geometry;
    const int32_t first_column = 1 + block * Ops::kLanes;
    const typename Ops::Vector mask0 = Ops::LoadAligned(kLumaLaneMask);
    const typename Ops::Vector mask1 = Ops::LoadAligned(kLumaLaneMask + Ops::kLanes);
    const typename Ops::Vector mask2 = Ops::LoadAligned(kLumaLaneMask + 2 * Ops::kLanes);
    const typename Ops::Vector limit = Ops::Splat(pass.distance_limit);
    const typename Ops::Vector lumas = Ops::LoadAligned(pass.luma_ring[y % kRingRows] + block * Ops::kLanes);
    const typename Ops::Vector prev =
        GatherLumas<Ops>(RowOf(pass.job.prev_image, geometry, y) + first_column, mask0, mask1, mask2);
    selected = Ops::And(selected, FarFrom<Ops>(lumas, prev, limit));
    const typename Ops::Vector next =
        GatherLumas<Ops>(RowOf(pass.job.next_image, geometry, y) + first_column, mask0, mask1, mask2);
    return Ops::And(selected, FarFrom<Ops>(lumas, next, limit));
}

// All-ones in the lanes that pass the magnitude and alternation tests; most
// blocks stop at the magnitude, so the rest is read only when one passes.
template <class Ops>
bool ImpulseLanes(const RowPassFrame& pass, int32_t y, int32_t lane, typename Ops::Vector& impulses) {
    const int32_t d = pass.row_step;
    const typename Ops::Vector zero = Ops::Zero();
    const typename Ops::Vector centre = Ops::LoadAligned(pass.diff_ring[y % kRingRows] + lane);
    const typename Ops::Vector magnitude = Ops::Max(centre, Ops::Sub(zero, centre));
    const typename Ops::Vector small =
        Ops::Equal(Ops::SubSaturateUnsigned(magnitude, Ops::Splat(pass.magnitude_limit)), zero);
    if (Ops::ByteMask(small) == Ops::kAllBytes) {
        return false;
    }
    const typename Ops::Vector above = Ops::LoadAligned(pass.diff_ring[(y - d) % kRingRows] + lane);
    const typename Ops::Vector below = Ops::LoadAligned(pass.diff_ring[(y + d) % kRingRows] + lane);
    const typename Ops::Vector peak =
        Ops::And(Ops::And(Ops::Greater(zero, above), Ops::Greater(centre, zero)), Ops::Greater(zero, below));
    const typename Ops::Vector trough =
        Ops::And(Ops::And(Ops::Greater(above, zero), Ops::Greater(zero, centre)), Ops::Greater(below, zero));
    impulses = Ops::AndNot(small, Ops::Or(peak, trough));
    return Ops::ByteMask(impulses) != 0;
}

template <class Ops>
int64_t ReplaceLanes(const RowPassFrame& pass, int32_t y, int32_t block, typename Ops::Vector selected) {
    static constexpr LaneColumns<Ops::kLanes> kColumns{};
    constexpr uint32_t kFirstByteOfLane = 0x55555555u;
    uint32_t lanes = Ops::ByteMask(selected) & kFirstByteOfLane;
    int64_t replaced = 0;
    const int32_t first_column = 1 + block * Ops::kLanes;
    while (lanes != 0) {
        const int32_t lane = __builtin_ctz(lanes) / 2;
        lanes &= lanes - 1;
        replaced += ReplacePixel(pass, first_column + kColumns.pixel[lane], y) ? 1 : 0;
    }
    return replaced;
}

template <class Ops>
int64_t DecideRow(const RowPassFrame& pass, int32_t y) {
    int64_t replaced = 0;
    for (int32_t block = 0; block < pass.blocks; ++block) {
        typename Ops::Vector selected = Ops::Zero();
        if (!ImpulseLanes<Ops>(pass, y, block * Ops::kLanes, selected)) {
            continue;
        }
        if (pass.gate) {
            selected = PassGate<Ops>(pass, y, block, selected);
        }
        replaced += ReplaceLanes<Ops>(pass, y, block, selected);
    }
    const int32_t last_inner = pass.job.geometry.width - 2;
    for (int32_t x = pass.tail_begin; x <= last_inner; ++x) {
        if (ScalarImpulse(pass, x, y)) {
            replaced += ReplacePixel(pass, x, y) ? 1 : 0;
        }
    }
    return replaced;
}

// Rows whose pixels can change: each needs the second differences d rows
// above and below, and those are zero in the first and last d rows.
struct DecidedRows {
    int32_t first;
    int32_t last;
};

// Brings the rings up to row y: second differences to row y + d, lumas to
// row y + 2d.
template <class Ops>
void AdvanceRings(const RowPassFrame& pass, int32_t y, int32_t& next_luma_row, int32_t& next_diff_row) {
    const int32_t d = pass.row_step;
    for (; next_diff_row <= y + d; ++next_diff_row) {
        for (; next_luma_row <= next_diff_row + d; ++next_luma_row) {
            GatherLumaRow<Ops>(RowOf(pass.job.source, pass.job.geometry, next_luma_row), pass.blocks,
                               pass.luma_ring[next_luma_row % kRingRows]);
        }
        SecondDifferenceRow<Ops>(pass.luma_ring[(next_diff_row - d) % kRingRows],
                                 pass.luma_ring[next_diff_row % kRingRows],
                                 pass.luma_ring[(next_diff_row + d) % kRingRows], pass.blocks,
                                 pass.diff_ring[next_diff_row % kRingRows]);
    }
}

template <class Ops>
int64_t DecideRows(const RowPassFrame& pass, const DecidedRows& rows) {
    int32_t next_luma_row = 0;
    int32_t next_diff_row = pass.row_step;
    int64_t replaced = 0;
    for (int32_t y = rows.first; y <= rows.last; ++y) {
        AdvanceRings<Ops>(pass, y, next_luma_row, next_diff_row);
        CopyRows(pass.job, y, y + 1);
        replaced += DecideRow<Ops>(pass, y);
    }
    return replaced;
}

// Whether any pixel can change at all with these thresholds and this size.
bool AnyPixelCanChange(const MedianPassJob& job, int32_t row_step, bool gate) {
    const FrameGeometry& geometry = job.geometry;
    const int32_t least_rows = 4 * row_step + 1;
    return geometry.width >= 3 && geometry.height >= least_rows && job.median_threshold < kMagnitudeCeiling &&
           !(gate && job.temporal_threshold > kLumaDistanceCeiling);
}

template <class Ops>
RowPassFrame ResolvePass(const MedianPassJob& job, int32_t row_step, bool window_3x3, bool gate) {
    const int32_t inner_columns = job.geometry.width - 2;
    const int32_t blocks = inner_columns / Ops::kLanes;
    // A negative threshold acts as 0: the alternation test already rejects
    // the one magnitude, 0, that only a negative threshold would let by.
    const int32_t magnitude_limit = job.median_threshold < 0 ? 0 : job.median_threshold;
    // A threshold of 0 or less stops nothing at the gate.
    const bool gate_stops = gate && job.temporal_threshold > 0;
    RowPassFrame pass{job,
                      row_step,
                      window_3x3,
                      gate_stops,
                      blocks,
                      1 + blocks * Ops::kLanes,
                      AsLaneBits(magnitude_limit),
                      AsLaneBits(gate_stops ? job.temporal_threshold - 1 : 0),
                      {},
                      {}};
    int16_t* scratch = job.buffers->row_scratch;
    for (int32_t slot = 0; slot < kRingRows; ++slot) {
        pass.luma_ring[slot] = scratch + slot * job.buffers->row_scratch_pitch;
        pass.diff_ring[slot] = scratch + (kRingRows + slot) * job.buffers->row_scratch_pitch;
    }
    return pass;
}

template <class Ops, bool kWindow3x3, bool kField, bool kGate>
int64_t RowMedianPass(const MedianPassJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    if (job.buffers->row_scratch == nullptr || job.buffers->row_scratch_pitch < geometry.width) {
        return MedianPass(job, MedianPassMode{kWindow3x3, kField, kGate});
    }
    const int32_t d = kField ? kFieldRowStep : kProgressiveRowStep;
    if (!AnyPixelCanChange(job, d, kGate)) {
        CopyRows(job, 0, geometry.height);
        return 0;
    }
    const RowPassFrame pass = ResolvePass<Ops>(job, d, kWindow3x3, kGate);
    const DecidedRows rows{2 * d, geometry.height - 1 - 2 * d};
    CopyRows(job, 0, rows.first);
    const int64_t replaced = DecideRows<Ops>(pass, rows);
    CopyRows(job, rows.last + 1, geometry.height);
    return replaced;
}

template <class Ops>
void InstallRowMedianPasses(KernelTable& table) {
    auto& entries = table.median_pass;
    entries[kCrossWindow][kAdjacentRows][kNoGate] = RowMedianPass<Ops, false, false, false>;
    entries[kCrossWindow][kAdjacentRows][kWithGate] = RowMedianPass<Ops, false, false, true>;
    entries[kCrossWindow][kFieldRows][kNoGate] = RowMedianPass<Ops, false, true, false>;
    entries[kCrossWindow][kFieldRows][kWithGate] = RowMedianPass<Ops, false, true, true>;
    entries[kSquareWindow][kAdjacentRows][kNoGate] = RowMedianPass<Ops, true, false, false>;
    entries[kSquareWindow][kAdjacentRows][kWithGate] = RowMedianPass<Ops, true, false, true>;
    entries[kSquareWindow][kFieldRows][kNoGate] = RowMedianPass<Ops, true, true, false>;
    entries[kSquareWindow][kFieldRows][kWithGate] = RowMedianPass<Ops, true, true, true>;
}

}  // namespace
}  // namespace medianfilter::x86
