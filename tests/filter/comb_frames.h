#pragma once

#include <cstdint>
#include <vector>

#include "tests/filter/test_image.h"

namespace medianfilter::testing {

// Lumas of a column whose second differences (step 1, modulo 2^16) at rows
// 1 to n are exactly `differences`: integrating twice in 16-bit arithmetic
// reaches any sequence, wrap-around included.
inline std::vector<int16_t> ColumnWithSecondDifferences(const std::vector<int32_t>& differences,
                                                        int16_t first = 0, int16_t second = 0) {
    std::vector<int16_t> lumas = {first, second};
    for (const int32_t difference : differences) {
        const size_t r = lumas.size() - 1;
        const uint32_t next = 2u * static_cast<uint16_t>(lumas[r]) - static_cast<uint16_t>(lumas[r - 1]) -
                              static_cast<uint32_t>(difference);
        lumas.push_back(static_cast<int16_t>(static_cast<uint16_t>(next)));
    }
    return lumas;
}

inline void SetColumn(TestImage& image, int32_t x, const std::vector<int16_t>& lumas) {
    for (size_t y = 0; y < lumas.size(); ++y) {
        image.SetLuma(x, static_cast<int32_t>(y), lumas[y]);
    }
}

// Rows alternating between two lumas in every column.
inline TestImage PerfectComb(int32_t width, int32_t height, int16_t even_luma, int16_t odd_luma,
                             int32_t stride = 0) {
    TestImage image = TestImage::FlatLuma(width, height, even_luma, stride);
    for (int32_t y = 1; y < height; y += 2) {
        for (int32_t x = 0; x < width; ++x) {
            image.SetLuma(x, y, odd_luma);
        }
    }
    return image;
}

// Alternating second differences of the given magnitude, starting positive.
inline std::vector<int32_t> AlternatingDifferences(size_t count, int32_t magnitude) {
    std::vector<int32_t> differences;
    for (size_t i = 0; i < count; ++i) {
        differences.push_back(i % 2 == 0 ? magnitude : -magnitude);
    }
    return differences;
}

}  // namespace medianfilter::testing
