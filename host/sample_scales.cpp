#include "host/sample_scales.h"

namespace medianfilter::host {
namespace {

constexpr int32_t kProductShift = 15;  // of the rounding multiply
constexpr int64_t kProductHalf = int64_t{1} << (kProductShift - 1);
constexpr int32_t kWordMin = -32768;
constexpr int32_t kWordMax = 32767;

}  // namespace

bool SignedWordEncodingServes(const SampleScale& scale, int32_t filter_extent) {
    const int64_t scaled_span = int64_t{scale.span} << kProductShift;
    if (filter_extent <= 0 || scaled_span % filter_extent != 0 || scaled_span / filter_extent > kWordMax) {
        return false;
    }
    const int64_t multiplier = scaled_span / filter_extent;
    for (int32_t value = kWordMin; value <= kWordMax; ++value) {
        const int64_t sum = ((value * multiplier + kProductHalf) >> kProductShift) + scale.origin;
        // The lanes would wrap a sum beyond a word, where no clip can help.
        if (sum < kWordMin || sum > kWordMax) {
            return false;
        }
        const int64_t sample = sum < 0 ? 0 : (sum > scale.max_sample ? scale.max_sample : sum);
        if (sample != SampleFromFilter(value, scale, filter_extent)) {
            return false;
        }
    }
    return true;
}

}  // namespace medianfilter::host
