#pragma once

#include <cstdint>

#include "tests/filter/test_image.h"

namespace medianfilter::testing {

inline constexpr int16_t kWovenBackground = 500;
inline constexpr int16_t kWovenBar = 3000;

// A bright vertical bar that moves `motion` columns between the two fields:
// the even rows show it at `left`, the odd rows at `left + motion`. With a
// motion of 0 the frame is progressive.
inline TestImage MovingBarFrame(int32_t width, int32_t height, int32_t left, int32_t bar_width, int32_t motion) {
    TestImage image = TestImage::FlatLuma(width, height, kWovenBackground, width + 3);
    image.TagColours();
    for (int32_t y = 0; y < height; ++y) {
        const int32_t start = left + (y % 2 == 1 ? motion : 0);
        for (int32_t x = start; x < start + bar_width && x < width; ++x) {
            image.SetLuma(x, y, kWovenBar);
        }
    }
    return image;
}

}  // namespace medianfilter::testing
