#pragma once

// The bob image written row by row while the raw count sweeps it, over a
// lane type. Included through comb_count_body.h; internal linkage
// throughout.

#include <cstdint>

#include "filter/kernels.h"
#include "filter/pixel.h"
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

template <class Lanes, BobSweep kSweep, bool kOddRowsCount>
int32_t SweepBobRow(const RowScan<Lanes>& shared_scan, const Pixel* row, const BobSweepRows& shared_rows) {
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

// The sweeps of the even rows from first_row (even) down: they count the
// bob image's rows from first_row + 1 on.
template <class Lanes, bool kOddRowsCount>
int32_t CountBobRows(const RowScan<Lanes>& scan, const Pixel* image, const BobSweepRows& rows, int32_t first_row) {
    const int32_t height = scan.geometry.height;
    constexpr int32_t kFirstCountingRow = 4;
    int32_t count = 0;
    int32_t row = first_row;
    for (; row < height; row += 2) {
        const Pixel* pixels = scan.ImageRow(image, row);
        if (row == first_row) {
            count += SweepBobRow<Lanes, BobSweep::kFirstRow, kOddRowsCount>(scan, pixels, rows);
        } else if (row < first_row + kFirstCountingRow) {
            count += SweepBobRow<Lanes, BobSweep::kSecondEvenRow, kOddRowsCount>(scan, pixels, rows);
        } else {
            count += SweepBobRow<Lanes, BobSweep::kCounting, kOddRowsCount>(scan, pixels, rows);
        }
    }
    // The row below the last even row needs the interpolated row above it,
    // which only a second sweep has worked out.
    const int32_t last_even_row = row - 2;
    if (last_even_row == height - 2 && last_even_row >= first_row + 2) {
        count += CountBelowLastEvenRow(scan, rows);
    }
    return count;
}

// The raw count of the bob image's rows from first_row + 1 (first_row even)
// to height - 2, from the frame's even rows from first_row on.
template <class Lanes>
int32_t CountBobImageRowsFrom(const RowScan<Lanes>& scan, int32_t comb_level, const Pixel* image, int32_t first_row) {
    const BobSweepRows rows{scan.Slot(0), scan.Slot(1)};
    const int32_t height = scan.geometry.height;
    const int32_t count = comb_level < 1 ? CountBobRows<Lanes, true>(scan, image, rows, first_row)
                                         : CountBobRows<Lanes, false>(scan, image, rows, first_row);
    // Lanes past the width hold zero lumas and count at a negative level,
    // once for each row counted.
    const int32_t counted_rows = height - 2 - first_row;
    return count - (scan.level.zero_counts && counted_rows > 0 ? scan.PaddingLanes() * counted_rows : 0);
}

template <class Lanes>
int32_t CountBobImageByRows(const RowScan<Lanes>& scan, int32_t comb_level, const Pixel* image) {
    return CountBobImageRowsFrom(scan, comb_level, image, 0);
}

}  // namespace
}  // namespace medianfilter::x86
