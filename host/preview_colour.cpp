#include "host/preview_colour.h"

#include <algorithm>

#include "host/sample_conversion.h"

namespace medianfilter::host {
namespace {

// BT.601 coefficients in thousandths. On the filter's scale a colour
// difference of 2048 is half of white, so colour differences and luma are
// both divided by kFilterLumaWhite.
constexpr int64_t kCoefficientScale = 1000;
constexpr int64_t kCrToRed = 1402;
constexpr int64_t kCbToGreen = 344;
constexpr int64_t kCrToGreen = 714;
constexpr int64_t kCbToBlue = 1772;
constexpr int64_t kScreenWhite = 255;

uint8_t ToScreen(int64_t weighted_sum) {
    const int64_t value = DivideRounded(weighted_sum * kScreenWhite, kCoefficientScale * kFilterLumaWhite);
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, kScreenWhite));
}

}  // namespace

Rgb PreviewColour(const Pixel& pixel) {
    const int64_t luma = int64_t{pixel.y} * kCoefficientScale;
    return Rgb{ToScreen(luma + kCrToRed * pixel.cr), ToScreen(luma - kCbToGreen * pixel.cb - kCrToGreen * pixel.cr),
               ToScreen(luma + kCbToBlue * pixel.cb)};
}

}  // namespace medianfilter::host
