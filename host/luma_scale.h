#pragma once

#include <cstdint>

namespace medianfilter::host {

// numerator / denominator to nearest, halves away from zero; denominator > 0.
constexpr int64_t DivideRounded(int64_t numerator, int64_t denominator) {
    const int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

// The filter's luma white; its black is 0.
inline constexpr int32_t kFilterLumaWhite = 4096;

// The luma samples of one bit depth: black and the span up to white, and
// the largest sample.
struct LumaScale {
    int32_t black;
    int32_t span;
    int32_t max_sample;
};

// A filter luma as a sample, rounded to nearest (halves away from zero);
// values beyond the sample range (the judgement display's bright combs) are
// clipped to it.
constexpr uint32_t LumaSampleFromFilter(int32_t value, const LumaScale& scale) {
    const int64_t sample = DivideRounded(int64_t{value} * scale.span, kFilterLumaWhite) + scale.black;
    return static_cast<uint32_t>(sample < 0 ? 0 : (sample > scale.max_sample ? scale.max_sample : sample));
}

}  // namespace medianfilter::host
