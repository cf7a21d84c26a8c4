#include <algorithm>
#include <limits>
#include <vector>

#include "host/sample_scales.h"

namespace medianfilter::host {
namespace {

constexpr int64_t kWordValues = int64_t{1} << 16;
constexpr int32_t kProductShift = 16;  // of the unsigned high multiply
constexpr int32_t kLargestMultiplier = 65535;
constexpr int32_t kLargestDivisor = 1 << 14;  // keeps the remainder's range within a signed word

int16_t Wrapped(int64_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFU));
}

// The value of sample as the lanes compute it, every step wrapping as
// 16-bit lanes wrap it.
int16_t LaneValue(int64_t sample, int32_t origin, const CorrectedDivision& form, int32_t shift, int32_t divisor) {
    const auto lifted = static_cast<uint16_t>((sample << form.pre_shift) + form.addend);
    const auto high = static_cast<uint16_t>((uint32_t{lifted} * static_cast<uint32_t>(form.multiplier)) >>
                                            kProductShift);
    const int64_t step = sample < origin ? form.below_origin_step : 0;
    const int16_t remainder = Wrapped((sample << shift) + form.offset + step - int64_t{high} * divisor);
    return Wrapped(int64_t{high} - form.bias + (remainder < 0 ? -1 : 0));
}

// The offsets that make the values of samples [first, end) the floor of
// the sample's line, floor(((sample << shift) + offset) / divisor): the
// interval [low, high), empty where there is none.
struct OffsetRange {
    int64_t low = std::numeric_limits<int64_t>::min();
    int64_t high = std::numeric_limits<int64_t>::max();
};

OffsetRange FloorOffsets(const std::vector<int64_t>& values, int64_t first, int64_t end, int32_t shift,
                         int32_t divisor) {
    OffsetRange range;
    for (int64_t sample = first; sample < end; ++sample) {
        const int64_t floor_at = values[static_cast<std::size_t>(sample)] * divisor - (sample << shift);
        range.low = std::max(range.low, floor_at);
        range.high = std::min(range.high, floor_at + divisor);
    }
    return range;
}

// One offset for the samples from the origin on and the same or one less
// below it, if there are such.
bool FindFloorOffset(const std::vector<int64_t>& values, int32_t origin, int32_t shift, int32_t divisor,
                     int64_t& offset, int32_t& below_origin_step) {
    const auto count = static_cast<int64_t>(values.size());
    const int64_t split = std::clamp<int64_t>(origin, 0, count);
    const OffsetRange above = FloorOffsets(values, split, count, shift, divisor);
    const OffsetRange below = FloorOffsets(values, 0, split, shift, divisor);
    for (const int32_t step : {0, -1}) {
        if (step != 0 && (split == 0 || split == count)) {
            break;  // every sample lies on one side
        }
        const int64_t low = std::max(above.low, below.low - step);
        const int64_t high = std::min(above.high, below.high - step);
        if (low < high) {
            offset = low;
            below_origin_step = step;
            return true;
        }
    }
    return false;
}

}  // namespace

CorrectedDivision FindCorrectedDivision(int32_t origin, int32_t max_sample, int32_t shift, int32_t divisor) {
    const CorrectedDivision none{0, 0, 0, 0, 0, 0};
    if (max_sample < 0 || max_sample >= kWordValues || shift < 0 || divisor <= 0 || divisor > kLargestDivisor) {
        return none;
    }
    std::vector<int64_t> values(static_cast<std::size_t>(max_sample) + 1);
    for (int64_t sample = 0; sample <= max_sample; ++sample) {
        values[static_cast<std::size_t>(sample)] = DivideRounded((sample - origin) << shift, divisor);
    }
    int64_t floor_offset = 0;
    int32_t below_origin_step = 0;
    if (!FindFloorOffset(values, origin, shift, divisor, floor_offset, below_origin_step)) {
        return none;
    }
    // The widest pre-shift that keeps every sample and the addend within
    // the word leaves the estimate the finest steps.
    int32_t pre_shift = 0;
    while ((int64_t{max_sample + 1} << (pre_shift + 1)) <= kWordValues) {
        ++pre_shift;
    }
    const int64_t ideal = (int64_t{1} << (kProductShift - pre_shift + shift)) / divisor;
    for (const int64_t multiplier : {ideal, ideal + 1, ideal - 1}) {
        if (multiplier <= 0 || multiplier > kLargestMultiplier) {
            continue;
        }
        for (int64_t addend = 0; addend < (int64_t{1} << pre_shift); ++addend) {
            // The bias brings the lowest estimate to the value; the estimate
            // serves if no other lies more than one above it.
            int64_t lowest = std::numeric_limits<int64_t>::max();
            int64_t highest = std::numeric_limits<int64_t>::min();
            for (int64_t sample = 0; sample <= max_sample; ++sample) {
                const int64_t estimate = (((sample << pre_shift) + addend) * multiplier) >> kProductShift;
                const int64_t over = estimate - values[static_cast<std::size_t>(sample)];
                lowest = std::min(lowest, over);
                highest = std::max(highest, over);
            }
            if (highest - lowest > 1) {
                continue;
            }
            const CorrectedDivision form{static_cast<int32_t>(multiplier), pre_shift, static_cast<int32_t>(addend),
                                         static_cast<int32_t>(lowest), Wrapped(floor_offset + lowest * divisor),
                                         below_origin_step};
            bool exact = true;
            for (int64_t sample = 0; sample <= max_sample && exact; ++sample) {
                exact = LaneValue(sample, origin, form, shift, divisor) == values[static_cast<std::size_t>(sample)];
            }
            if (exact) {
                return form;
            }
        }
    }
    return none;
}

}  // namespace medianfilter::host
