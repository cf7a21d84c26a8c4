#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "filter/pixel.h"

namespace medianfilter::frei0r {

// One 8-bit R'G'B' colour, as frei0r hands it over.
struct Rgb8 {
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    bool operator==(const Rgb8&) const = default;
};

// The filter's scale, the one the command-line host maps 8-bit BT.601
// limited-range video onto: Y' 16..235 is luma 0..4096 and Cb, Cr 16..240
// are -2048..2048. Going there straight from R'G'B' (BT.601 luma weights,
// then the same scale) keeps the fractions that an 8-bit Y'CbCr step would
// round away, so luma 0..4096 is simply E'Y times 4096 and a colour
// difference of 2048 is the full swing of E'Pb or E'Pr.
inline constexpr int32_t kLumaWhite = 4096;
inline constexpr int32_t kChromaExtent = 2048;

namespace conversion_detail {

inline constexpr int32_t kMaxComponent = 255;

// BT.601 luma weights and the colour-difference divisors derived from them,
// all in thousandths: E'Y = (299 R + 587 G + 114 B) / 1000,
// E'Pb = (B - E'Y) / 1.772, E'Pr = (R - E'Y) / 1.402.
inline constexpr int32_t kWeightRed = 299;
inline constexpr int32_t kWeightGreen = 587;
inline constexpr int32_t kWeightBlue = 114;
inline constexpr int32_t kWeightSum = 1000;
inline constexpr int32_t kPbDivisor = 1772;
inline constexpr int32_t kPrDivisor = 1402;

// numerator / denominator to the nearest integer, halves upward; denominator > 0.
// The floor of (2 n + d) / 2 d without a branch on the sign (colour
// differences change sign from pixel to pixel): the truncated quotient is
// one too high exactly where a negative dividend left a remainder.
template <typename Integer>
inline Integer RoundedQuotient(Integer numerator, Integer denominator) {
    const Integer shifted = numerator * 2 + denominator;
    const Integer twice = denominator * 2;
    return shifted / twice - (shifted % twice < 0 ? 1 : 0);
}

inline uint8_t ClippedComponent(int64_t numerator, int64_t denominator) {
    const int64_t rounded = RoundedQuotient<int64_t>(numerator, denominator);
    return static_cast<uint8_t>(std::clamp<int64_t>(rounded, 0, kMaxComponent));
}

}  // namespace conversion_detail

// RgbToFilter rounds to the nearest filter value. FilterToRgb, its inverse,
// rounds to the nearest 8-bit value and clips to 0..255 (the judgement
// display's bright combs lie far beyond white). Every 8-bit colour comes back
// from the filter's scale exactly as it went in. Both are inline: they run
// once or twice for every pixel of every frame.
inline Pixel RgbToFilter(const Rgb8& colour) {
    using namespace conversion_detail;
    // Each numerator is 1000 times the weighted component sum on the 0..255
    // scale; scaled to the filter, twice over and rounded, the largest stays
    // below 2^31, so 32-bit arithmetic (and its cheaper division) serves.
    static_assert(2 * kWeightSum * kMaxComponent * kLumaWhite + kWeightSum * kMaxComponent < INT32_MAX);
    const int32_t red = colour.red;
    const int32_t green = colour.green;
    const int32_t blue = colour.blue;
    const int32_t luma = kWeightRed * red + kWeightGreen * green + kWeightBlue * blue;
    const int32_t blue_difference = kWeightSum * blue - luma;
    const int32_t red_difference = kWeightSum * red - luma;
    return Pixel{
        static_cast<int16_t>(RoundedQuotient<int32_t>(luma * kLumaWhite, kWeightSum * kMaxComponent)),
        static_cast<int16_t>(RoundedQuotient<int32_t>(blue_difference * kLumaWhite, kPbDivisor * kMaxComponent)),
        static_cast<int16_t>(RoundedQuotient<int32_t>(red_difference * kLumaWhite, kPrDivisor * kMaxComponent)),
    };
}

inline Rgb8 FilterToRgb(const Pixel& pixel) {
    using namespace conversion_detail;
    const int64_t luma = pixel.y;
    const int64_t cb = pixel.cb;
    const int64_t cr = pixel.cr;
    // R = Y + 1.402 Pr, B = Y + 1.772 Pb, and G from Y = 0.299 R + 0.587 G + 0.114 B,
    // each scaled by 1000 (and by 587 more for G) to stay in integers.
    const int64_t red = kWeightSum * luma + kPrDivisor * cr;
    const int64_t blue = kWeightSum * luma + kPbDivisor * cb;
    const int64_t green =
        kWeightGreen * kWeightSum * luma - kWeightRed * kPrDivisor * cr - kWeightBlue * kPbDivisor * cb;
    const int64_t scale = kWeightSum * kLumaWhite;
    return Rgb8{
        ClippedComponent(red * kMaxComponent, scale),
        ClippedComponent(green * kMaxComponent, scale * kWeightGreen),
        ClippedComponent(blue * kMaxComponent, scale),
    };
}

}  // namespace medianfilter::frei0r
