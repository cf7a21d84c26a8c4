#pragma once

#include <cstdint>

#include "filter/pixel.h"

namespace medianfilter::host {

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The colour a pixel on the filter's scale shows on a screen, by the
// ITU-R BT.601 equations; values beyond the screen's range are clipped.
Rgb PreviewColour(const Pixel& pixel);

}  // namespace medianfilter::host
