#pragma once

// The row-wise median pass, one body for every instruction set. Each
// instruction-set file defines its vector operations and includes this
// header; everything here has internal linkage, so that each file keeps its
// own copy, compiled for its own instruction set, and no inline function
// compiled with wide instructions can stand in for one of the plain build.
//
// The pass sweeps the frame once, row by row. Each row is copied to the
// target a block of pixels per vector, and the same loads give the block's
// lumas with masks alone: the luma lanes of three consecutive vectors of
// six-byte pixels are disjoint and together cover every lane. The lanes of
// such a gathered vector are in a fixed permuted order; every test is
// vertical or temporal, so the order does no harm, and a lane is mapped back
// to its column only for the few pixels that pass. Rings of luma and
// second-difference rows in the row scratch keep each value computed once;
// the decisions of a row run 2d rows behind its copy, once the second
// differences below it are known.
//
// The body is written over the lane operations of lanes_sse2.h and
// lanes_avx2.h, which the comb kernels share: Vector, kLanes, Load, Store,
// LoadAligned, StoreAligned, Fill, Zero, And, Or, AndNot (~a & b), Add, Sub,
// Max, Min, SubSaturateUnsigned, Equal, Greater, ByteMask, Magnitude, IsZero.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filter/kernels.h"
#include "filter/median_pass.h"
#include "filter/work_buffers.h"
#include "filter/x86/cross_window_rank.h"

namespace medianfilter::x86 {
namespace {

// Rows y - 2d to y + 2d, with d at most 2, lie within five consecutive rows:
// a ring of five rows of lumas and second differences holds all that a
// row's decisions read.
constexpr int32_t kRingRows = 5;
// Each ring row holds, block after block, a vector of the block's lumas and
// one of its second differences, so that one pointer per ring row reaches
// both at fixed offsets: the 32-bit build has too few registers to keep a
// pointer for each of the five rows the sweep reads and writes. A ring row
// takes two scratch rows.
constexpr int32_t kScratchRowsPerRingRow = 2;
// One more scratch row holds the blocks of a row that need the full tests.
constexpr int32_t kPendingRow = kScratchRowsPerRingRow * kRingRows;
// Two more hold the columns of a row that passed every test. Once the
// fused count and pass has given its pass up, when no row is decided any
// more, the comb kernel that counts the rest of the frame lays its own
// bands over the ring's rows.
constexpr int32_t kCandidateRow = kPendingRow + 1;
constexpr int32_t kCandidateScratchRows = 2;
static_assert(kCandidateRow + kCandidateScratchRows <= kScratchRows,
              "the ring, the pending blocks and the candidates live in the row scratch");

constexpr int32_t kComponentsPerPixel = 3;
constexpr int32_t kMaxLanes = 16;
// Scratch rows start on vector boundaries, and a row pitch of whole vectors
// past the frame's inner columns leaves room for the overlapping last block.
static_assert(kBufferAlignment % (kMaxLanes * sizeof(int16_t)) == 0,
              "row scratch pitches are whole vectors of the widest level");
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

// A pixel sits in the middle of its own window.
constexpr int32_t kCrossWindowSize = 5;
constexpr int32_t kSquareWindowSize = 9;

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

// Images of a whole frame start at its first row; those of a band start
// at its buffers' first row.
constexpr int32_t kWholeFrameOrigin = 0;

// Resolved once per pass.
struct RowPassFrame {
    const MedianPassJob& job;
    int32_t origin;  // the frame row at which every image of the job starts
    int32_t row_step;
    bool gate;                  // the gate can stop a pixel at all
    int32_t full_blocks;        // blocks starting at column 1, one after the other
    int32_t blocks;             // and one more ending at column width - 2 when columns remain
    int32_t last_block_column;  // first column of that last block
    int16_t magnitude_limit;    // the vector form of median_threshold
    int16_t distance_limit;     // temporal_threshold - 1, as an unsigned lane
    int16_t* ring[kRingRows];
    // Blocks of the row being decided with a large second difference, by
    // their places in the ring rows (see PlaceOf): at most one per 8 inner
    // columns plus the last block, 32 bits each, so they fit one scratch
    // row of the frame's width.
    uint32_t* pending_blocks;
    // Columns of the row being decided whose pixels passed every test: at
    // most one per inner column, plus room for the one that each block
    // writes ahead, 32 bits each.
    int32_t* candidates;
    // -1 in the lanes of the last block whose pixels no earlier block holds.
    int16_t last_block_lanes[kMaxLanes];
};

// The lumas and the second differences of a block in a ring row.
template <class Ops>
int16_t* LumasOf(int16_t* ring_row, int32_t block) {
    return ring_row + block * 2 * Ops::kLanes;
}

template <class Ops>
int16_t* DiffsOf(int16_t* ring_row, int32_t block) {
    return LumasOf<Ops>(ring_row, block) + Ops::kLanes;
}

template <class Ops>
const int16_t* LumasOf(const int16_t* ring_row, int32_t block) {
    return ring_row + block * 2 * Ops::kLanes;
}

template <class Ops>
const int16_t* DiffsOf(const int16_t* ring_row, int32_t block) {
    return LumasOf<Ops>(ring_row, block) + Ops::kLanes;
}

// A block's place in a ring row: the offset of its lumas, which the pending
// blocks are noted by, so that their tests reach the ring rows with no
// multiplication, and their columns with a shift.
template <class Ops>
uint32_t PlaceOf(int32_t block) {
    return static_cast<uint32_t>(block) * 2 * Ops::kLanes;
}

template <class Ops>
const int16_t* DiffsAt(const int16_t* ring_row, uint32_t place) {
    return ring_row + place + Ops::kLanes;
}

int16_t* RingRow(const RowPassFrame& pass, int32_t y) {
    return pass.ring[y % kRingRows];
}

const Pixel* RowOf(const Pixel* image, const FrameGeometry& geometry, int32_t y) {
    return image + static_cast<int64_t>(y) * geometry.stride;
}

Pixel* RowOf(Pixel* image, const FrameGeometry& geometry, int32_t y) {
    return image + static_cast<int64_t>(y) * geometry.stride;
}

// Frame row y of one of the pass's images.
const Pixel* ImageRow(const RowPassFrame& pass, const Pixel* image, int32_t y) {
    return RowOf(image, pass.job.geometry, y - pass.origin);
}

Pixel* ImageRow(const RowPassFrame& pass, Pixel* image, int32_t y) {
    return RowOf(image, pass.job.geometry, y - pass.origin);
}

// Copies frame rows [first, end) of images that start at frame row origin.
void CopyRows(const MedianPassJob& job, int32_t origin, int32_t first, int32_t end) {
    const size_t row_bytes = static_cast<size_t>(job.geometry.width) * sizeof(Pixel);
    for (int32_t y = first; y < end; ++y) {
        std::memcpy(RowOf(job.target, job.geometry, y - origin), RowOf(job.source, job.geometry, y - origin),
                    row_bytes);
    }
}

// Window positions ride below the luma in one key, so that keys of equal
// lumas still differ and a key names its pixel.
constexpr int32_t kPositionBits = 8;
constexpr int32_t kPositionMask = (1 << kPositionBits) - 1;

int32_t LumaOfKey(int32_t key) {
    return key >> kPositionBits;
}

template <int32_t kCount>
[[gnu::always_inline]] inline void MakeKeys(const int32_t (&lumas)[kCount], int32_t (&keys)[kCount]) {
#pragma GCC unroll 16
    for (int32_t i = 0; i < kCount; ++i) {
        keys[i] = lumas[i] * (1 << kPositionBits) + i;
    }
}

// The lumas of a 3x3 window in its fixed order, read at fixed offsets from
// the rows above and below.
[[gnu::always_inline]] inline void WindowLumas(const Pixel* self, std::ptrdiff_t step,
                                                int32_t (&lumas)[kSquareWindowSize]) {
    const Pixel* const up = self - step;
    const Pixel* const down = self + step;
    lumas[0] = up[-1].y;
    lumas[1] = up[0].y;
    lumas[2] = up[1].y;
    lumas[3] = self[-1].y;
    lumas[4] = self[0].y;
    lumas[5] = self[1].y;
    lumas[6] = down[-1].y;
    lumas[7] = down[0].y;
    lumas[8] = down[1].y;
}

// The exchange ranking of the plain pass over the window's lumas in the
// window's fixed order: position i takes the smaller luma of every later
// position, equal lumas never move. Returns the window position that ends
// in the middle, so that ties fall exactly as there. The exchanges are
// branch-free, because which way they go is as good as random. Rounds after
// the middle one never touch the middle position, so they are left out.
// It reads the lumas again itself: handing them over would make the
// common path keep them in memory.
template <int32_t kCount>
[[gnu::noinline]] int32_t ExchangeRankedMiddle(const Pixel* self, std::ptrdiff_t step) {
    int32_t lumas[kCount];
    WindowLumas(self, step, lumas);
    int32_t keys[kCount];
    MakeKeys(lumas, keys);
#pragma GCC unroll 16
    for (int32_t i = 0; i <= kCount / 2; ++i) {
#pragma GCC unroll 16
        for (int32_t j = i + 1; j < kCount; ++j) {
            const int32_t at_i = keys[i];
            const int32_t at_j = keys[j];
            const bool exchange = LumaOfKey(at_i) > LumaOfKey(at_j);
            keys[i] = exchange ? at_j : at_i;
            keys[j] = exchange ? at_i : at_j;
        }
    }
    return keys[kCount / 2] & kPositionMask;
}

// A window as pixel offsets from its centre in the window's fixed order,
// for the row step and stride of one pass.
template <int32_t kCount>
struct WindowOffsets {
    std::ptrdiff_t at[kCount];
};

WindowOffsets<kSquareWindowSize> SquareWindow(std::ptrdiff_t step) {
    return WindowOffsets<kSquareWindowSize>{
        {-step - 1, -step, -step + 1, -1, 0, 1, step - 1, step, step + 1}};
}

template <class Ops>
[[gnu::always_inline]] inline void SortLanes(typename Ops::Vector& low, typename Ops::Vector& high) {
    const typename Ops::Vector a = low;
    low = Ops::Min(a, high);
    high = Ops::Max(a, high);
}

// The median of each lane by the shortest known selection network for
// nine values.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector MedianLanes(typename Ops::Vector (&p)[kSquareWindowSize]) {
    SortLanes<Ops>(p[1], p[2]);
    SortLanes<Ops>(p[4], p[5]);
    SortLanes<Ops>(p[7], p[8]);
    SortLanes<Ops>(p[0], p[1]);
    SortLanes<Ops>(p[3], p[4]);
    SortLanes<Ops>(p[6], p[7]);
    SortLanes<Ops>(p[1], p[2]);
    SortLanes<Ops>(p[4], p[5]);
    SortLanes<Ops>(p[7], p[8]);
    SortLanes<Ops>(p[0], p[3]);
    SortLanes<Ops>(p[5], p[8]);
    SortLanes<Ops>(p[4], p[7]);
    SortLanes<Ops>(p[3], p[6]);
    SortLanes<Ops>(p[1], p[4]);
    SortLanes<Ops>(p[2], p[5]);
    SortLanes<Ops>(p[4], p[7]);
    SortLanes<Ops>(p[4], p[2]);
    SortLanes<Ops>(p[6], p[4]);
    return Ops::Min(p[4], p[2]);
}

// A run of one vector of candidates of a row, ranked together: their
// lumas are laid out window position by window position, so that one
// vector holds one position of every candidate, and each lane's median is
// found at once. Any ranking finds the median luma; when no other position
// shares it, the position that holds it is the one the exchange ranking
// puts in the middle. Where one does, the exchanges decide which pixel
// wins, and they are replayed for that candidate alone.
template <class Ops, int32_t kCount>
struct CandidateRun {
    alignas(kMaxLanes * sizeof(int16_t)) int16_t lumas[kCount][kMaxLanes];
    alignas(kMaxLanes * sizeof(int16_t)) int16_t middle[kMaxLanes];  // the window position holding the median
    alignas(kMaxLanes * sizeof(int16_t)) int16_t shared[kMaxLanes];  // -1 where another position holds it too

    void Take(int32_t lane, const Pixel* self, std::ptrdiff_t step) {
        int32_t window[kCount];
        WindowLumas(self, step, window);
#pragma GCC unroll 16
        for (int32_t i = 0; i < kCount; ++i) {
            lumas[i][lane] = static_cast<int16_t>(window[i]);
        }
    }

    void Rank() {
        typename Ops::Vector sorted[kCount];
#pragma GCC unroll 16
        for (int32_t i = 0; i < kCount; ++i) {
            sorted[i] = Ops::Load(lumas[i]);
        }
        const typename Ops::Vector median = MedianLanes<Ops>(sorted);
        // Each match adds -1; the position of a single match is its index.
        typename Ops::Vector matches = Ops::Zero();
        typename Ops::Vector position = Ops::Zero();
#pragma GCC unroll 16
        for (int32_t i = 0; i < kCount; ++i) {
            const typename Ops::Vector match = Ops::Equal(Ops::Load(lumas[i]), median);
            matches = Ops::Add(matches, match);
            position = Ops::Or(position, Ops::And(match, Ops::Fill(static_cast<int16_t>(i))));
        }
        Ops::Store(middle, position);
        Ops::Store(shared, Ops::Greater(Ops::Fill(-1), matches));
    }
};

// Ranks one run of candidates, in_run of them, and writes their middle
// pixels. The lanes past a part-filled run's end rank whatever they held
// before, and their results are not used.
template <class Ops, int32_t kCount>
[[gnu::always_inline]] inline int32_t ReplaceRun(CandidateRun<Ops, kCount>& run, const Pixel* source, Pixel* target,
                                                 std::ptrdiff_t step, const WindowOffsets<kCount>& window,
                                                 const int32_t* candidates, int32_t in_run) {
#pragma GCC unroll 16
    for (int32_t lane = 0; lane < in_run; ++lane) {
        run.Take(lane, source + candidates[lane], step);
    }
    run.Rank();
    int32_t replaced = 0;
    for (int32_t lane = 0; lane < in_run; ++lane) {
        const int32_t x = candidates[lane];
        int32_t middle = run.middle[lane];
        if (run.shared[lane] != 0) {
            middle = ExchangeRankedMiddle<kCount>(source + x, step);
        }
        // Written either way: the pixel's own copy is already there, and a
        // branch on it would be as good as random.
        target[x] = source[x + window.at[middle]];
        replaced += middle != kCount / 2 ? 1 : 0;
    }
    return replaced;
}

// Ranks the candidates of row y and writes each one's middle pixel over
// its copy; returns how many took another pixel. The cross ranks one
// candidate at a time by its table; the nine-value window ranks whole
// vectors of candidates together, and a part-filled one for the rest: one
// by one, it costs more even than ranking lanes that are not used.
template <class Ops, int32_t kCount>
[[gnu::always_inline]] inline int32_t ReplaceCandidates(const Pixel* source, Pixel* target, std::ptrdiff_t step,
                                                        const int32_t* candidates, int32_t count) {
    if constexpr (kCount == kCrossWindowSize) {
        return ReplaceCrossCandidates(source, target, step, candidates, count);
    } else {
        const WindowOffsets<kCount> window = SquareWindow(step);
        CandidateRun<Ops, kCount> run{};
        int32_t replaced = 0;
        int32_t first = 0;
        for (; first + Ops::kLanes <= count; first += Ops::kLanes) {
            replaced += ReplaceRun(run, source, target, step, window, candidates + first, Ops::kLanes);
        }
        if (first < count) {
            replaced += ReplaceRun(run, source, target, step, window, candidates + first, count - first);
        }
        return replaced;
    }
}

template <class Ops>
struct LumaMasks {
    typename Ops::Vector first;
    typename Ops::Vector second;
    typename Ops::Vector third;

    static LumaMasks Make() {
        return LumaMasks{Ops::LoadAligned(kLumaLaneMask), Ops::LoadAligned(kLumaLaneMask + Ops::kLanes),
                         Ops::LoadAligned(kLumaLaneMask + 2 * Ops::kLanes)};
    }
};

template <class Ops>
typename Ops::Vector GatherLumas(const Pixel* pixels, const LumaMasks<Ops>& masks) {
    const auto* components = reinterpret_cast<const int16_t*>(pixels);
    const typename Ops::Vector part0 = Ops::And(Ops::Load(components), masks.first);
    const typename Ops::Vector part1 = Ops::And(Ops::Load(components + Ops::kLanes), masks.second);
    const typename Ops::Vector part2 = Ops::And(Ops::Load(components + 2 * Ops::kLanes), masks.third);
    return Ops::Or(Ops::Or(part0, part1), part2);
}

template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector CopyAndGatherLumas(const Pixel* from, Pixel* to, const LumaMasks<Ops>& masks) {
    const auto* source = reinterpret_cast<const int16_t*>(from);
    auto* target = reinterpret_cast<int16_t*>(to);
    const typename Ops::Vector block0 = Ops::Load(source);
    const typename Ops::Vector block1 = Ops::Load(source + Ops::kLanes);
    const typename Ops::Vector block2 = Ops::Load(source + 2 * Ops::kLanes);
    Ops::Store(target, block0);
    Ops::Store(target + Ops::kLanes, block1);
    Ops::Store(target + 2 * Ops::kLanes, block2);
    return Ops::Or(Ops::Or(Ops::And(block0, masks.first), Ops::And(block1, masks.second)),
                   Ops::And(block2, masks.third));
}

// All-ones in the lanes whose luma differs from the neighbour's by at least
// the gate threshold: the distance fits an unsigned lane exactly.
template <class Ops>
typename Ops::Vector FarFrom(typename Ops::Vector lumas, typename Ops::Vector neighbour,
                             typename Ops::Vector distance_limit) {
    const typename Ops::Vector distance = Ops::Sub(Ops::Max(lumas, neighbour), Ops::Min(lumas, neighbour));
    const typename Ops::Vector zero = Ops::Zero();
    return Ops::AndNot(Ops::Equal(Ops::SubSaturateUnsigned(distance, distance_limit), zero),
                       Ops::Equal(zero, zero));
}

// Whether any lane's second difference is larger in magnitude than the
// threshold: most blocks stop here, so this is all the sweep does for them.
template <class Ops>
[[gnu::always_inline]] inline bool AnyLargeDifference(const int16_t* diffs, typename Ops::Vector limit) {
    // The magnitude of -32768 is 32768, which an unsigned lane holds.
    return !Ops::IsZero(Ops::SubSaturateUnsigned(Ops::Magnitude(Ops::LoadAligned(diffs)), limit));
}

// The largest magnitude whose lane reads as positive.
constexpr int32_t kHighestPositiveLane = 32767;

// What the tests of the row being decided read, taken out of the frame once
// per row: the stores of the candidates could otherwise alias the frame's
// fields, and every block would read them again.
template <class Ops>
struct DecidedRow {
    // Ring rows at the block's offset 0: y - d, y and y + d.
    const int16_t* above;
    const int16_t* centre;
    const int16_t* below;
    const Pixel* prev_row;  // the neighbour frames' row y, when the gate can stop a pixel
    const Pixel* next_row;
    // Added to a magnitude, carries it into the lane's sign bit exactly when
    // it is above the threshold: magnitudes reach 32768 and the threshold
    // is at most 32767 when anything is decided, so the sum never wraps.
    typename Ops::Vector magnitude_bias;
    typename Ops::Vector distance_limit;
    int32_t full_blocks;
    int32_t last_block_column;
    const int16_t* last_block_lanes;

    // The ring rows come from the sweep, which has two of them at hand.
    static DecidedRow Make(const RowPassFrame& pass, int32_t y, const int16_t* above, const int16_t* centre,
                           const int16_t* below) {
        return DecidedRow{above,
                          centre,
                          below,
                          pass.gate ? ImageRow(pass, pass.job.prev_image, y) : nullptr,
                          pass.gate ? ImageRow(pass, pass.job.next_image, y) : nullptr,
                          Ops::Fill(AsLaneBits(kHighestPositiveLane - pass.magnitude_limit)),
                          Ops::Fill(pass.distance_limit),
                          pass.full_blocks,
                          pass.last_block_column,
                          pass.last_block_lanes};
    }
};

// The sign bit of each lane is set where the lane passes the magnitude and
// alternation tests; the other bits are of no meaning. Three sign bits
// combine in two instructions, where masks would take a comparison each.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector ImpulseLanes(const DecidedRow<Ops>& row, uint32_t place) {
    const typename Ops::Vector centre = Ops::LoadAligned(DiffsAt<Ops>(row.centre, place));
    const typename Ops::Vector large = Ops::Add(Ops::Magnitude(centre), row.magnitude_bias);
    const typename Ops::Vector above = Ops::LoadAligned(DiffsAt<Ops>(row.above, place));
    const typename Ops::Vector below = Ops::LoadAligned(DiffsAt<Ops>(row.below, place));
    // A lane alternates exactly when the upper halves of its products with
    // the centre are both negative: a product is negative only for two
    // non-zero values of opposite signs.
    return Ops::And(Ops::And(Ops::MultiplyHigh(above, centre), Ops::MultiplyHigh(centre, below)), large);
}

template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector PassGate(const DecidedRow<Ops>& row, uint32_t place,
                                                            int32_t first_column, typename Ops::Vector selected) {
    const LumaMasks<Ops> masks = LumaMasks<Ops>::Make();
    const typename Ops::Vector lumas = Ops::LoadAligned(row.centre + place);
    const typename Ops::Vector prev = GatherLumas<Ops>(row.prev_row + first_column, masks);
    selected = Ops::And(selected, FarFrom<Ops>(lumas, prev, row.distance_limit));
    const typename Ops::Vector next = GatherLumas<Ops>(row.next_row + first_column, masks);
    return Ops::And(selected, FarFrom<Ops>(lumas, next, row.distance_limit));
}

// The lanes of a block that pass every test, given those that pass the
// impulse tests: one bit per lane, in the upper byte of the lane.
template <class Ops, bool kGate>
[[gnu::always_inline]] inline uint32_t SelectedLaneBits(const DecidedRow<Ops>& row, uint32_t place,
                                                        int32_t first_column, typename Ops::Vector impulses) {
    constexpr uint32_t kUpperByteOfLane = 0xaaaaaaaau;
    if constexpr (kGate) {
        typename Ops::Vector selected = Ops::SignMask(impulses);
        // The neighbour frames are read only for blocks that still have a
        // lane: those reads cost more than the branch.
        if (!Ops::IsZero(selected)) {
            selected = PassGate<Ops>(row, place, first_column, selected);
        }
        return Ops::ByteMask(selected) & kUpperByteOfLane;
    }
    return Ops::ByteMask(impulses) & kUpperByteOfLane;
}

// The column offset, within its block, of the pixel of each bit of a
// block's byte mask: both bytes of a lane name the lane's pixel.
template <int32_t kLanes>
struct ByteColumns {
    int8_t pixel[2 * kLanes];
    constexpr ByteColumns() : pixel{} {
        for (int32_t byte = 0; byte < 2 * kLanes; ++byte) {
            pixel[byte] = static_cast<int8_t>(PixelOfLane<kLanes>(byte / 2));
        }
    }
};

// Unsigned, so that indexing by it needs no sign extension.
uint32_t LowestBit(uint32_t bits) {
    return static_cast<uint32_t>(__builtin_ctz(bits));
}

// Appends the columns of the selected lanes to the candidate list; returns
// the new count, of the width of an address, so that it needs no widening.
// More than nine pending blocks in ten of real content have no lane or
// one, and which of the two is as good as random: one column is written
// whatever the bits say and the count moves on by as many as there are,
// without a branch. The loop for the others is seldom entered; a second
// column written ahead the same way cost more than the loop's misses.
template <class Ops>
[[gnu::always_inline]] inline size_t AppendCandidates(uint32_t lane_bits, int32_t first_column, int32_t* candidates,
                                                      size_t count) {
    static constexpr ByteColumns<Ops::kLanes> kColumns{};
    // The lower byte of the last lane is never a selected bit, and names
    // the same pixel as its upper byte: with it set, the lowest bit names a
    // real lane even when no lane is left, and the right one when only the
    // last lane is.
    constexpr uint32_t kNoLaneLeft = 1u << (2 * Ops::kLanes - 2);
    candidates[count] = first_column + kColumns.pixel[LowestBit(lane_bits | kNoLaneLeft)];
    count += lane_bits != 0 ? 1 : 0;
    uint32_t rest = lane_bits & (lane_bits - 1);
    while (rest != 0) {
        candidates[count++] = first_column + kColumns.pixel[LowestBit(rest)];
        rest &= rest - 1;
    }
    return count;
}

// The full tests of the pending blocks of row y, after the row's sweep:
// the sweep itself only notes them, without a branch that would be as good
// as random. All pending blocks are tested first, then the candidates
// ranked in one run: the two loops' branches are then mostly taken the
// same way. The last block, which overlaps the one before, is always
// noted last; the loop over the others is left without its test.
template <class Ops, bool kWindow3x3, bool kGate>
[[gnu::noinline]] int64_t DecidePendingBlocks(const RowPassFrame& pass, int32_t y, const int16_t* above,
                                              const int16_t* centre, const int16_t* below, int32_t count) {
    const uint32_t* const pending_blocks = pass.pending_blocks;
    int32_t* const candidates = pass.candidates;
    const DecidedRow<Ops> row = DecidedRow<Ops>::Make(pass, y, above, centre, below);
    const uint32_t last_place = PlaceOf<Ops>(row.full_blocks);
    const bool last_block_pending = pending_blocks[count - 1] >= last_place;
    const uint32_t* const full_end = pending_blocks + (last_block_pending ? count - 1 : count);
    size_t count_so_far = 0;
    for (const uint32_t* pending = pending_blocks; pending != full_end; ++pending) {
        const uint32_t place = *pending;
        // Column 1 + block * kLanes, the place being block * 2 * kLanes.
        const int32_t first_column = static_cast<int32_t>(1 + place / 2);
        const uint32_t lane_bits =
            SelectedLaneBits<Ops, kGate>(row, place, first_column, ImpulseLanes<Ops>(row, place));
        count_so_far = AppendCandidates<Ops>(lane_bits, first_column, candidates, count_so_far);
    }
    if (last_block_pending) {
        const typename Ops::Vector impulses =
            Ops::And(ImpulseLanes<Ops>(row, last_place), Ops::Load(row.last_block_lanes));
        const uint32_t lane_bits = SelectedLaneBits<Ops, kGate>(row, last_place, row.last_block_column, impulses);
        count_so_far = AppendCandidates<Ops>(lane_bits, row.last_block_column, candidates, count_so_far);
    }
    const int32_t candidate_count = static_cast<int32_t>(count_so_far);
    const FrameGeometry& geometry = pass.job.geometry;
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(pass.row_step) * geometry.stride;
    constexpr int32_t kWindowSize = kWindow3x3 ? kSquareWindowSize : kCrossWindowSize;
    return ReplaceCandidates<Ops, kWindowSize>(ImageRow(pass, pass.job.source, y), ImageRow(pass, pass.job.target, y),
                                               step, candidates, candidate_count);
}

// What one sweep of a row does besides copying it and keeping its lumas.
enum class Sweep {
    kCopy,             // the top rows, whose second difference is zero
    kDifference,       // also the second difference d rows up
    kDifferenceDecide  // and the decisions 2d rows up
};

// The ring rows one sweep of a row reads and writes.
struct SweepRings {
    int16_t* bottom;  // the row swept: its lumas are written
    int16_t* middle;  // d rows up: its lumas are read, its second differences written
    int16_t* top;     // 2d rows up, the row decided: lumas and second differences read
};

template <class Ops, Sweep kSweep>
[[gnu::always_inline]] inline typename Ops::Vector SweepBlock(const SweepRings& rings, const Pixel* source, Pixel* target,
                                              int32_t block, const LumaMasks<Ops>& masks,
                                              typename Ops::Vector magnitude_limit, uint32_t* pending_blocks,
                                              int32_t& pending) {
    const typename Ops::Vector bottom = CopyAndGatherLumas<Ops>(source, target, masks);
    Ops::StoreAligned(LumasOf<Ops>(rings.bottom, block), bottom);
    typename Ops::Vector newest = Ops::Zero();
    if constexpr (kSweep != Sweep::kCopy) {
        // 2 * centre - above - below in 16-bit lanes: the wrap-around is
        // the definition's own.
        const typename Ops::Vector centre = Ops::LoadAligned(LumasOf<Ops>(rings.middle, block));
        const typename Ops::Vector outer = Ops::Add(Ops::LoadAligned(LumasOf<Ops>(rings.top, block)), bottom);
        newest = Ops::Sub(Ops::Add(centre, centre), outer);
        Ops::StoreAligned(DiffsOf<Ops>(rings.middle, block), newest);
    }
    if constexpr (kSweep == Sweep::kDifferenceDecide) {
        pending_blocks[pending] = PlaceOf<Ops>(block);
        pending += AnyLargeDifference<Ops>(DiffsOf<Ops>(rings.top, block), magnitude_limit) ? 1 : 0;
    }
    return newest;
}

constexpr size_t kCacheLineBytes = 64;

// The gate reads the neighbour frames only at the few blocks that get that
// far, scattered over frames that are not in the cache: their rows are
// fetched ahead, 2d rows before the decisions need them.
void PrefetchNeighbourRows(const RowPassFrame& pass, int32_t row) {
    const FrameGeometry& geometry = pass.job.geometry;
    const auto* prev = reinterpret_cast<const char*>(ImageRow(pass, pass.job.prev_image, row));
    const auto* next = reinterpret_cast<const char*>(ImageRow(pass, pass.job.next_image, row));
    const size_t row_bytes = static_cast<size_t>(geometry.width) * sizeof(Pixel);
    for (size_t offset = 0; offset < row_bytes; offset += kCacheLineBytes) {
        __builtin_prefetch(prev + offset);
        __builtin_prefetch(next + offset);
    }
}

// What a row's sweep does for each block besides the pass, once the block's
// second differences are in the ring: nothing, for the pass alone. It gets
// the block's newest second differences, those of the row above the one
// swept, as computed. A sweep
// hands its work the blocks in runs of at most kBlocksPerRun, then calls
// EndRun; the last block, which overlaps the one before, goes to Last.
struct NoBlockWork {
    static constexpr int32_t kBlocksPerRun = INT32_MAX;
    template <class Vector>
    void operator()(int32_t /*block*/, Vector /*newest*/) {}
    template <class Vector>
    void Last(int32_t /*block*/, Vector /*newest*/) {}
    void EndRun() {}
};

// Hands a row's blocks to a block work alone, in the runs a sweep would.
template <class Ops, class BlockWork>
void WorkEachBlock(const RowPassFrame& pass, int32_t row, BlockWork& work) {
    const int16_t* const newest = RingRow(pass, row - pass.row_step + kRingRows);
    constexpr int32_t kRun = BlockWork::kBlocksPerRun;
    const int32_t full_blocks = pass.full_blocks;
    // A copy the loop can keep in registers.
    BlockWork local_work = work;
    for (int32_t start = 0; start < full_blocks; start += kRun) {
        const int32_t end = full_blocks - start > kRun ? start + kRun : full_blocks;
        for (int32_t block = start; block < end; ++block) {
            local_work(block, Ops::LoadAligned(DiffsOf<Ops>(newest, block)));
        }
        local_work.EndRun();
    }
    if (pass.blocks > full_blocks) {
        local_work.Last(full_blocks, Ops::LoadAligned(DiffsOf<Ops>(newest, full_blocks)));
    }
    work = local_work;
}

// Copies row `row`, keeps its lumas, and as the stage says computes the
// second differences of row - d and decides row - 2d, block by block.
template <class Ops, Sweep kSweep, bool kWindow3x3, class BlockWork>
int64_t SweepRow(const RowPassFrame& pass, int32_t row, BlockWork& work) {
    const MedianPassJob& job = pass.job;
    const FrameGeometry& geometry = job.geometry;
    const int32_t d = pass.row_step;
    const Pixel* source = ImageRow(pass, job.source, row);
    Pixel* target = ImageRow(pass, job.target, row);
    const SweepRings rings{RingRow(pass, row), RingRow(pass, row - d + kRingRows),
                           RingRow(pass, row - 2 * d + kRingRows)};
    if (pass.gate) {
        PrefetchNeighbourRows(pass, row);
    }
    const typename Ops::Vector magnitude_limit = Ops::Fill(pass.magnitude_limit);
    const LumaMasks<Ops> masks = LumaMasks<Ops>::Make();
    // Locals, not reads of `pass`: the stores of the loop could otherwise
    // alias them, and the 32-bit build has few registers to spare.
    uint32_t* const pending_blocks = pass.pending_blocks;
    const int32_t full_blocks = pass.full_blocks;
    int32_t pending = 0;
    const Pixel* block_source = source + 1;
    Pixel* block_target = target + 1;
    // A copy the loop can keep in registers.
    BlockWork local_work = work;
    constexpr int32_t kRun = BlockWork::kBlocksPerRun;
    for (int32_t start = 0; start < full_blocks; start += kRun) {
        const int32_t end = full_blocks - start > kRun ? start + kRun : full_blocks;
        for (int32_t block = start; block < end; ++block) {
            local_work(block, SweepBlock<Ops, kSweep>(rings, block_source, block_target, block, masks,
                                                      magnitude_limit, pending_blocks, pending));
            block_source += Ops::kLanes;
            block_target += Ops::kLanes;
        }
        local_work.EndRun();
    }
    if (pass.blocks > full_blocks) {
        local_work.Last(full_blocks, SweepBlock<Ops, kSweep>(rings, source + pass.last_block_column,
                                                             target + pass.last_block_column, full_blocks, masks,
                                                             magnitude_limit, pending_blocks, pending));
    }
    work = local_work;
    target[0] = source[0];
    target[geometry.width - 1] = source[geometry.width - 1];
    if (pending == 0) {
        return 0;
    }
    // The row decided is the sweep's top one, and the row below it the
    // sweep's middle one.
    const int16_t* const above = RingRow(pass, row - 3 * d + kRingRows);
    if (pass.gate) {
        return DecidePendingBlocks<Ops, kWindow3x3, true>(pass, row - 2 * d, above, rings.top, rings.middle, pending);
    }
    return DecidePendingBlocks<Ops, kWindow3x3, false>(pass, row - 2 * d, above, rings.top, rings.middle, pending);
}

template <class Ops, Sweep kSweep, bool kWindow3x3>
int64_t SweepRow(const RowPassFrame& pass, int32_t row) {
    NoBlockWork work;
    return SweepRow<Ops, kSweep, kWindow3x3>(pass, row, work);
}

// Whether any pixel can change at all with these thresholds and this size.
bool AnyPixelCanChange(const MedianPassJob& job, int32_t row_step, bool gate) {
    const FrameGeometry& geometry = job.geometry;
    const int32_t least_rows = 4 * row_step + 1;
    return geometry.width >= 3 && geometry.height >= least_rows && job.median_threshold < kMagnitudeCeiling &&
           !(gate && job.temporal_threshold > kLumaDistanceCeiling);
}

template <class Ops>
RowPassFrame ResolvePass(const MedianPassJob& job, int32_t row_step, bool gate,
                         int32_t origin = kWholeFrameOrigin) {
    static constexpr LaneColumns<Ops::kLanes> kColumns{};
    const int32_t inner_columns = job.geometry.width - 2;
    const int32_t full_blocks = inner_columns / Ops::kLanes;
    const int32_t remaining = inner_columns - full_blocks * Ops::kLanes;
    // A negative threshold acts as 0: the alternation test already rejects
    // the one magnitude, 0, that only a negative threshold would let by.
    const int32_t magnitude_limit = job.median_threshold < 0 ? 0 : job.median_threshold;
    // A threshold of 0 or less stops nothing at the gate.
    const bool gate_stops = gate && job.temporal_threshold > 0;
    RowPassFrame pass{job,
                      origin,
                      row_step,
                      gate_stops,
                      full_blocks,
                      full_blocks + (remaining > 0 ? 1 : 0),
                      job.geometry.width - 1 - Ops::kLanes,
                      AsLaneBits(magnitude_limit),
                      AsLaneBits(gate_stops ? job.temporal_threshold - 1 : 0),
                      {},
                      nullptr,
                      nullptr,
                      {}};
    int16_t* scratch = job.buffers->row_scratch;
    for (int32_t slot = 0; slot < kRingRows; ++slot) {
        pass.ring[slot] = scratch + slot * kScratchRowsPerRingRow * job.buffers->row_scratch_pitch;
    }
    pass.pending_blocks = reinterpret_cast<uint32_t*>(scratch + kPendingRow * job.buffers->row_scratch_pitch);
    pass.candidates = reinterpret_cast<int32_t*>(scratch + kCandidateRow * job.buffers->row_scratch_pitch);
    // The last block ends at column width - 2; its first pixels belong to
    // the full block before it.
    for (int32_t lane = 0; lane < Ops::kLanes; ++lane) {
        pass.last_block_lanes[lane] = kColumns.pixel[lane] >= Ops::kLanes - remaining ? -1 : 0;
    }
    return pass;
}

// Sweeps frame rows [first, end): the first 2d rows only fill the rings,
// the next 2d also compute second differences, and every row after them
// decides the row 2d above it. A sweep from the frame's top row thus
// decides from row 2d, the first whose neighbours d rows away both have a
// second difference; one that ends at the frame's last row decides up to
// row height - 1 - 2d, the last such row. A sweep holds more than 2d rows
// (it reaches 2d rows past a band, or to the end of a frame of at least
// 4d + 1 rows), but a band's may end within the next 2d.
template <class Ops, bool kWindow3x3>
int64_t SweepRows(const RowPassFrame& pass, int32_t first, int32_t end) {
    const int32_t d = pass.row_step;
    const int32_t difference_end = std::min(end, first + 4 * d);
    int32_t row = first;
    for (; row < first + 2 * d; ++row) {
        SweepRow<Ops, Sweep::kCopy, kWindow3x3>(pass, row);
    }
    for (; row < difference_end; ++row) {
        SweepRow<Ops, Sweep::kDifference, kWindow3x3>(pass, row);
    }
    int64_t replaced = 0;
    for (; row < end; ++row) {
        replaced += SweepRow<Ops, Sweep::kDifferenceDecide, kWindow3x3>(pass, row);
    }
    return replaced;
}

template <class Ops, bool kWindow3x3>
int64_t SweepFrame(const RowPassFrame& pass) {
    return SweepRows<Ops, kWindow3x3>(pass, 0, pass.job.geometry.height);
}

// A band's sweep starts 2d rows above its first row and ends 2d rows below
// its last, where the frame has them: its decisions then cover exactly the
// band's rows that the whole frame's sweep decides, and it reads and writes
// no row beyond the band's halo.
template <class Ops, bool kWindow3x3>
int64_t SweepBand(const RowPassFrame& pass, const FrameBand& band) {
    const int32_t reach = 2 * pass.row_step;
    return SweepRows<Ops, kWindow3x3>(pass, std::max(0, band.first_row - reach),
                                      std::min(band.geometry.height, band.end_row + reach));
}

template <class Ops, bool kWindow3x3, bool kField, bool kGate>
int64_t RowMedianPass(const MedianPassJob& job) {
    const FrameGeometry& geometry = job.geometry;
    const MedianPassMode mode{kWindow3x3, kField, kGate};
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    // Frames narrower than one block, and buffers that do not serve the
    // frame's width, go the plain way.
    if (geometry.width - 2 < Ops::kLanes || !RowScratchServes(*job.buffers, geometry.width)) {
        return MedianPass(job, mode);
    }
    const int32_t d = kField ? kFieldRowStep : kProgressiveRowStep;
    if (!AnyPixelCanChange(job, d, kGate)) {
        CopyRows(job, kWholeFrameOrigin, 0, geometry.height);
        return 0;
    }
    return SweepFrame<Ops, kWindow3x3>(ResolvePass<Ops>(job, d, kGate));
}

template <class Ops, bool kWindow3x3, bool kField>
int64_t RowMedianPassBand(const MedianPassBandJob& band_job) {
    const FrameBand& band = band_job.band;
    const FrameGeometry& geometry = band.geometry;
    if (geometry.width <= 0 || geometry.height <= 0 || band.first_row >= band.end_row) {
        return 0;
    }
    // As for the whole frame: narrow frames and buffers whose scratch does
    // not serve the width go the plain way.
    if (geometry.width - 2 < Ops::kLanes || !RowScratchServes(*band_job.buffers, geometry.width)) {
        return MedianPassBand(band_job, MedianPassMode{kWindow3x3, kField, false});
    }
    const MedianPassJob job{band_job.source, band_job.target, nullptr, nullptr, geometry, band_job.median_threshold,
                            0, band_job.buffers};
    const int32_t d = kField ? kFieldRowStep : kProgressiveRowStep;
    if (!AnyPixelCanChange(job, d, false)) {
        CopyRows(job, band.origin, band.first_row, band.end_row);
        return 0;
    }
    return SweepBand<Ops, kWindow3x3>(ResolvePass<Ops>(job, d, false, band.origin), band);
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
    auto& band_entries = table.median_pass_band;
    band_entries[kCrossWindow][kAdjacentRows] = RowMedianPassBand<Ops, false, false>;
    band_entries[kCrossWindow][kFieldRows] = RowMedianPassBand<Ops, false, true>;
    band_entries[kSquareWindow][kAdjacentRows] = RowMedianPassBand<Ops, true, false>;
    band_entries[kSquareWindow][kFieldRows] = RowMedianPassBand<Ops, true, true>;
}

}  // namespace
}  // namespace medianfilter::x86
