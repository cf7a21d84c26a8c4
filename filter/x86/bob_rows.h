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

// The lumas of the bob image row by row, for a raw count that leaves the
// image unwritten. The average is taken lane by lane, so the average of two
// rows' gathered lumas is the gathered lumas of their averaged pixels. Each
// even row of the frame is gathered once: by the interpolated row above it,
// which keeps its lumas aside in a scratch row for the even row's own sweep
// (row 0 alone gathers its own). The odd rows of the frame are never read.
template <class Lanes>
class BobLumaRows {
public:
    // `kept` is a scratch row apart from the count's ring.
    BobLumaRows(const BobCountJob& job, const RowScan<Lanes>& scan, int16_t* kept)
        : source_(job.source), scan_(scan), kept_(kept) {}

    void Begin(int32_t row, int32_t /*whole_pixels*/) {
        const FrameGeometry& geometry = scan_.geometry;
        above_lumas_ = SlotsForRow(scan_, row).lumas_above;
        if (row == 0) {
            kind_ = Kind::kGathered;
            gathered_ = source_;
        } else if (row % 2 == 0) {
            kind_ = Kind::kKeptAside;
        } else if (row == geometry.height - 1) {
            kind_ = Kind::kRepeated;
        } else {
            kind_ = Kind::kInterpolated;
            gathered_ = source_ + static_cast<int64_t>(row + 1) * geometry.stride;
        }
    }

    bool MayCount(int32_t row, int32_t comb_level) const { return row % 2 == 0 || comb_level < 1; }

    [[gnu::always_inline]] typename Lanes::Vector Lumas(const RowScan<Lanes>& scan, int32_t x, int16_t* lumas) const {
        switch (kind_) {
            case Kind::kGathered: return GatherBlock(scan, gathered_, x, lumas);
            case Kind::kKeptAside: return Keep(lumas, x, Lanes::Load(kept_ + x));
            case Kind::kRepeated: return Keep(lumas, x, Lanes::Load(above_lumas_ + x));
            case Kind::kInterpolated: break;
        }
        const auto below = GatherBlock(scan, gathered_, x, kept_);
        return Keep(lumas, x, TruncatingAverage<Lanes>(Lanes::Load(above_lumas_ + x), below));
    }

private:
    // Where a row's lumas come from. kRepeated is a last odd row, a copy of
    // the row above.
    enum class Kind { kGathered, kKeptAside, kRepeated, kInterpolated };

    [[gnu::always_inline]] static typename Lanes::Vector Keep(int16_t* lumas, int32_t x,
                                                              typename Lanes::Vector values) {
        Lanes::Store(lumas + x, values);
        return values;
    }

    const Pixel* source_;
    const RowScan<Lanes>& scan_;
    int16_t* kept_;
    Kind kind_ = Kind::kGathered;
    const Pixel* gathered_ = nullptr;
    const int16_t* above_lumas_ = nullptr;
};

}  // namespace
}  // namespace medianfilter::x86
