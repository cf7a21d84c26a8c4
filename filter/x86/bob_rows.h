#pragma once

// The bob image written row by row while the raw count sweeps it, over a
// lane type. Included through comb_count_body.h; internal linkage
// throughout.

#include <cstdint>

#include "filter/kernels.h"
#include "filter/pixel.h"
#include "filter/x86/band_scan.h"
#include "filter/x86/comb_row_scan.h"

namespace medianfilter::x86 {
namespace {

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

    // An interpolated row's second difference is 2 * ((a + b) / 2) - a - b:
    // -1, 0 or 1, so at a level of 1 or more it never counts and is not
    // worked out. (Every odd row but the last is interpolated; the last, a
    // copy of the row above, is never counted.)
    bool MayCount(int32_t row, int32_t comb_level) const { return row % 2 == 0 || comb_level < 1; }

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

// The raw count of the bob image without writing it, from the lumas of the
// frame's even rows alone: an interpolated row's lumas are the average of
// the rows around it (the average is taken lane by lane, so that of two
// rows' gathered lumas is the gathered lumas of the averaged pixels). One
// sweep per even row e gathers its lumas, works out the interpolated row
// above it, and counts the rows e - 1 (interpolated, which can count only
// at a level below 1) and e - 2. Two scratch rows carry the lumas of row
// e - 2 and of the interpolated row e - 3 from one sweep to the next; the
// odd rows of the frame are never read.
struct BobSweepRows {
    int16_t* even;          // the lumas of the last even row swept
    int16_t* interpolated;  // those of the interpolated row above it
};

enum class BobSweep { kFirstRow, kSecondEvenRow, kCounting };

// Flattened: with a sweep of each kind per band, the compiler would
// otherwise leave the row loop apart from its block, which then reads the
// rows and the gather masks again after every store.
template <class Lanes, BobSweep kSweep, bool kOddRowsCount>
[[gnu::flatten]] int32_t SweepBobRow(const RowScan<Lanes>& shared_scan, const Pixel* row,
                                     const BobSweepRows& shared_rows) {
    using Vector = typename Lanes::Vector;
    // Local copies: the vector stores may alias anything, so fields read
    // through references would be read again after every store.
    const RowScan<Lanes> scan = shared_scan;
    const BobSweepRows rows = shared_rows;
    const Vector none = Lanes::Zero();
    return CountAcrossRow(scan, [&](int32_t x) {
        const Vector two_above = Lanes::Load(rows.even + x);
        const Vector lumas = GatherBlock(scan, row, x, rows.even);
        if constexpr (kSweep == BobSweep::kFirstRow) {
            return none;
        }
        const Vector above = TruncatingAverage<Lanes>(two_above, lumas);
        Vector counted = none;
        if constexpr (kOddRowsCount) {
            const Vector difference = SecondDifference<Lanes>(two_above, above, lumas);
            counted = Counted<Lanes>(scan.level, WrappingMagnitude<Lanes>(difference));
        }
        if constexpr (kSweep == BobSweep::kCounting) {
            const Vector three_above = Lanes::Load(rows.interpolated + x);
            const Vector difference = SecondDifference<Lanes>(three_above, two_above, above);
            counted = Lanes::Add(counted, Counted<Lanes>(scan.level, WrappingMagnitude<Lanes>(difference)));
        }
        Lanes::Store(rows.interpolated + x, above);
        return counted;
    });
}

// A last odd row is a copy of the even row above it: that row's second
// difference is 2e - i - e, which wraps to e - i.
template <class Lanes>
int32_t CountBelowLastEvenRow(const RowScan<Lanes>& shared_scan, const BobSweepRows& shared_rows) {
    const RowScan<Lanes> scan = shared_scan;
    const BobSweepRows rows = shared_rows;
    return CountAcrossRow(scan, [&](int32_t x) {
        const auto difference = Lanes::Sub(Lanes::Load(rows.even + x), Lanes::Load(rows.interpolated + x));
        return Counted<Lanes>(scan.level, WrappingMagnitude<Lanes>(difference));
    });
}

// The bob image's rows that one call counts: rows first to last, from
// sweeps of the frame's even rows that begin at first_sweep (even, one or
// two rows above first).
struct BobRowRange {
    int32_t first_sweep;
    int32_t first;
    int32_t last;
};

// The even row of the last sweep: the sweep of row e counts rows e - 1 and
// e - 2. A last even row with an odd row below it needs the next sweep for
// its interpolated neighbour (a sweep that leaves that odd row uncounted),
// unless the odd row is the frame's last, a copy of the row above.
int32_t LastBobSweep(const BobRowRange& range, int32_t height) {
    if (range.last % 2 != 0) {
        return range.last + 1;
    }
    return range.last == height - 2 ? range.last : range.last + 2;
}

template <class Lanes, bool kOddRowsCount>
int32_t SweepBobRowOf(const RowScan<Lanes>& scan, const Pixel* pixels, const BobSweepRows& rows,
                      const BobRowRange& range, int32_t row) {
    // Odd rows count where the level lets them, inside the range alone.
    const bool odd_counts = kOddRowsCount && row - 1 >= range.first && row - 1 <= range.last;
    constexpr int32_t kFirstCountingRow = 4;
    if (row == range.first_sweep) {
        return SweepBobRow<Lanes, BobSweep::kFirstRow, false>(scan, pixels, rows);
    }
    if (row < range.first_sweep + kFirstCountingRow) {
        return odd_counts ? SweepBobRow<Lanes, BobSweep::kSecondEvenRow, true>(scan, pixels, rows)
                          : SweepBobRow<Lanes, BobSweep::kSecondEvenRow, false>(scan, pixels, rows);
    }
    return odd_counts ? SweepBobRow<Lanes, BobSweep::kCounting, true>(scan, pixels, rows)
                      : SweepBobRow<Lanes, BobSweep::kCounting, false>(scan, pixels, rows);
}

// The sweeps of the even rows that count the range's rows, and no others:
// those from first_sweep to LastBobSweep.
template <class Lanes, bool kOddRowsCount>
int32_t CountBobRows(const RowScan<Lanes>& scan, const Pixel* image, const BobSweepRows& rows,
                     const BobRowRange& range) {
    const int32_t height = scan.geometry.height;
    const int32_t last_sweep = LastBobSweep(range, height);
    int32_t count = 0;
    for (int32_t row = range.first_sweep; row <= last_sweep; row += 2) {
        count += SweepBobRowOf<Lanes, kOddRowsCount>(scan, scan.ImageRow(image, row), rows, range, row);
    }
    // The row above the last odd row needs the interpolated row above it,
    // which only a second sweep has worked out.
    if (last_sweep == range.last) {
        count += CountBelowLastEvenRow(scan, rows);
    }
    return count;
}

// The raw count of the bob image's rows in the range.
template <class Lanes>
int32_t CountBobRowRange(const RowScan<Lanes>& scan, int32_t comb_level, const Pixel* image,
                         const BobRowRange& range) {
    if (range.first > range.last) {
        return 0;
    }
    const BobSweepRows rows{scan.Slot(0), scan.Slot(1)};
    const int32_t count = comb_level < 1 ? CountBobRows<Lanes, true>(scan, image, rows, range)
                                         : CountBobRows<Lanes, false>(scan, image, rows, range);
    // Lanes past the width hold zero lumas and count at a negative level,
    // once for each row counted.
    const int32_t counted_rows = range.last - range.first + 1;
    return count - (scan.level.zero_counts ? scan.PaddingLanes() * counted_rows : 0);
}

// The raw count of the bob image's rows from first_row + 1 (first_row even)
// to height - 2, from the frame's even rows from first_row on.
template <class Lanes>
int32_t CountBobImageRowsFrom(const RowScan<Lanes>& scan, int32_t comb_level, const Pixel* image, int32_t first_row) {
    return CountBobRowRange(scan, comb_level, image,
                            BobRowRange{first_row, first_row + 1, scan.geometry.height - 2});
}

// The raw count of a band's rows of the bob image. The sweeps begin at the
// even row that gives the bob row above the first: the row before the band
// for an odd first row, two rows before it (the upper neighbour of the
// interpolated row between) for an even one.
template <class Lanes>
int32_t CountBobBandRows(const RowScan<Lanes>& scan, int32_t comb_level, const Pixel* image,
                         const CountedRows& counted) {
    const int32_t above_first = counted.first - 1;
    return CountBobRowRange(scan, comb_level, image,
                            BobRowRange{above_first - above_first % 2, counted.first, counted.end - 1});
}

template <class Lanes>
int32_t CountBobImageByRows(const RowScan<Lanes>& scan, int32_t comb_level, const Pixel* image) {
    return CountBobImageRowsFrom(scan, comb_level, image, 0);
}

}  // namespace
}  // namespace medianfilter::x86
