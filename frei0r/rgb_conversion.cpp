#include "frei0r/rgb_conversion.h"

#include <algorithm>

namespace medianfilter::frei0r {
namespace {

constexpr int64_t kMaxComponent = 255;

// BT.601 luma weights and the colour-difference divisors derived from them,
// all in thousandths: E'Y = (299 R + 587 G + 114 B) / 1000,
// E'Pb = (B - E'Y) / 1.772, E'Pr = (R - E'Y) / 1.402.
constexpr int64_t kWeightRed = 299;
constexpr int64_t kWeightGreen = 587;
constexpr int64_t kWeightBlue = 114;
constexpr int64_t kWeightSum = 1000;
constexpr int64_t kPbDivisor = 1772;
constexpr int64_t kPrDivisor = 1402;

// numerator / denominator to the nearest integer, halves upward; denominator > 0.
int64_t RoundedQuotient(int64_t numerator, int64_t denominator) {
    const int64_t shifted = numerator * 2 + denominator;
    const int64_t twice = denominator * 2;
    return shifted >= 0 ? shifted / twice : -((-shifted + twice - 1) / twice);
}

uint8_t ClippedComponent(int64_t numerator, int64_t denominator) {
    return static_cast<uint8_t>(std::clamp<int64_t>(RoundedQuotient(numerator, denominator), 0, kMaxComponent));
}

}  // namespace

Pixel RgbToFilter(const Rgb8& colour) {
    const int64_t red = colour.red;
    const int64_t green = colour.green;
    const int64_t blue = colour.blue;
    // Each numerator is 1000 times the weighted component sum on the 0..255 scale.
    const int64_t luma = kWeightRed * red + kWeightGreen * green + kWeightBlue * blue;
    const int64_t blue_difference = kWeightSum * blue - luma;
    const int64_t red_difference = kWeightSum * red - luma;
    return Pixel{
        static_cast<int16_t>(RoundedQuotient(luma * kLumaWhite, kWeightSum * kMaxComponent)),
        static_cast<int16_t>(RoundedQuotient(blue_difference * kLumaWhite, kPbDivisor * kMaxComponent)),
        static_cast<int16_t>(RoundedQuotient(red_difference * kLumaWhite, kPrDivisor * kMaxComponent)),
    };
}

Rgb8 FilterToRgb(const Pixel& pixel) {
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
