#pragma once

#include <cstdint>
#include <random>

#include "tests/filter/test_image.h"

namespace medianfilter::testing {

// Seeded noise over a range of lumas, with colour differences that differ
// from pixel to pixel so that a wrong choice of candidate shows.
inline TestImage RandomImage(int32_t width, int32_t height, int32_t stride, uint32_t seed, int16_t low = 0,
                             int16_t high = 4096) {
    TestImage image(width, height, stride, Pixel{0, 0, 0});
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int32_t> luma(low, high);
    std::uniform_int_distribution<int32_t> colour(-2048, 2048);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            image.at(x, y) = Pixel{static_cast<int16_t>(luma(generator)), static_cast<int16_t>(colour(generator)),
                                   static_cast<int16_t>(colour(generator))};
        }
    }
    return image;
}

}  // namespace medianfilter::testing
