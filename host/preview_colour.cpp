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

// How many screen levels white and a full colour difference span, and
// where black lies: a video-level picture is stretched over the screen, a
// full-range one shows the 8-bit samples themselves.
struct ScreenMapping {
    int64_t black;
    int64_t luma_span;
    int64_t chroma_span;  // from -half to +half of white
};

constexpr ScreenMapping kVideoMapping{0, kScreenWhite, kScreenWhite};
constexpr ScreenMapping kFullMapping{kLumaBlack8, kLumaWhite8 - kLumaBlack8, 2 * (kChromaTop8 - kChromaZero8)};

uint8_t ToScreen(const ScreenMapping& mapping, int64_t weighted_luma, int64_t weighted_chroma) {
    const int64_t value =
        mapping.black + DivideRounded(weighted_luma * mapping.luma_span + weighted_chroma * mapping.chroma_span,
                                      kCoefficientScale * kFilterLumaWhite);
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, kScreenWhite));
}

}  // namespace

Rgb PreviewColour(const Pixel& pixel, SampleRange range) {
    const ScreenMapping& mapping = range == SampleRange::kFull ? kFullMapping : kVideoMapping;
    const int64_t luma = int64_t{pixel.y} * kCoefficientScale;
    return Rgb{ToScreen(mapping, luma, kCrToRed * pixel.cr),
               ToScreen(mapping, luma, -kCbToGreen * pixel.cb - kCrToGreen * pixel.cr),
               ToScreen(mapping, luma, kCbToBlue * pixel.cb)};
}

}  // namespace medianfilter::host
