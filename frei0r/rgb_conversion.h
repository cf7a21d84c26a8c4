#pragma once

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

// Rounded to the nearest filter value.
Pixel RgbToFilter(const Rgb8& colour);

// The inverse, rounded to the nearest 8-bit value and clipped to 0..255 (the
// judgement display's bright combs lie far beyond white). Every 8-bit colour
// comes back from the filter's scale exactly as it went in.
Rgb8 FilterToRgb(const Pixel& pixel);

}  // namespace medianfilter::frei0r
