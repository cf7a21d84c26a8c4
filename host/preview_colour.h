#pragma once

#include <cstdint>

#include "filter/pixel.h"

namespace medianfilter::host {

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// How the stream's samples meet the screen: video levels (luma 16 to 235
// spans black to white) or full range (0 to 255, as yuvj material).
enum class SampleRange {
    kVideo,
    kFull,
};

// The colour a pixel on the filter's scale shows on a screen, by the
// ITU-R BT.601 equations; values beyond the screen's range are clipped.
// A full-range stream's samples are screen levels already, so its pixels
// show as the 8-bit samples they stand for.
Rgb PreviewColour(const Pixel& pixel, SampleRange range = SampleRange::kVideo);

}  // namespace medianfilter::host
