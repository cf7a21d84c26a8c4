/*
 * Walks the pixels in use row by row and lists where two images differ; the bounds come from the
 * first image, so the second must be at least as large.
 */
#include "tests/filter/test_image.h"

namespace medianfilter::testing {

std::vector<std::pair<int32_t, int32_t>> DifferingPixels(const TestImage& a, const TestImage& b) {
    std::vector<std::pair<int32_t, int32_t>> differing;
    for (int32_t y = 0; y < a.geometry().height; ++y) {
        for (int32_t x = 0; x < a.geometry().width; ++x) {
            if (!(a.at(x, y) == b.at(x, y))) {
                differing.emplace_back(x, y);
            }
        }
    }
    return differing;
}

}  // namespace medianfilter::testing
