#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "tests/filter/test_image.h"

namespace medianfilter::testing {

// Sparse content for frames of any size, cheap to paint: vertical stripes
// (no vertical second difference), an isolated spike every few hundred
// pixels, and, when woven, a block whose odd rows are bright as a moving
// edge of the other field leaves them (judged interlaced at any size).
// Every pixel in use has colour
// differences of its own, so a wrong choice of candidate shows. The same
// arguments always give the same picture; `frame_number` moves the spikes.
enum class LargeContent { kSpikes, kWovenSpikes };

inline constexpr int16_t kStripeBase = 1000;
inline constexpr int16_t kStripeStep = 20;
inline constexpr int16_t kSpikeHeight = 1500;
inline constexpr int16_t kWovenLift = 2000;
inline constexpr int32_t kSpikeSpacing = 331;

inline TestImage LargeFrame(const FrameGeometry& geometry, LargeContent content, int32_t frame_number = 0) {
    TestImage image(geometry.width, geometry.height, geometry.stride, Pixel{0, 0, 0});
    for (int32_t y = 0; y < geometry.height; ++y) {
        const bool woven_row = content == LargeContent::kWovenSpikes && y % 2 == 1 && y > geometry.height / 4 &&
                               y < geometry.height / 2;
        for (int32_t x = 0; x < geometry.width; ++x) {
            int32_t luma = kStripeBase + kStripeStep * ((x / 8) % 16);
            if (woven_row && x > geometry.width / 4 && x < geometry.width / 2) {
                luma += kWovenLift;
            }
            // Woven frames keep their spikes to the odd rows, which the
            // two-pass check replaces by interpolation: only the comb block
            // decides their judgement, whatever the frame's size.
            const bool spike_row = content == LargeContent::kSpikes || y % 2 == 1;
            if (spike_row &&
                (static_cast<int64_t>(x) * 7 + static_cast<int64_t>(y) * 13 + frame_number) % kSpikeSpacing == 0) {
                luma += (x + y) % 2 == 0 ? kSpikeHeight : -kSpikeHeight;
            }
            image.at(x, y) = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(x % 4001 - 2000),
                                   static_cast<int16_t>(y % 4001 - 2000)};
        }
    }
    return image;
}

// Whole images, padding included, compared slot by slot; on failure the
// first differing pixel and the number of differing slots are named rather
// than millions of values printed.
inline ::testing::AssertionResult SameSlots(const TestImage& actual, const TestImage& expected) {
    const std::vector<Pixel>& a = actual.pixels();
    const std::vector<Pixel>& e = expected.pixels();
    if (a.size() != e.size()) {
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << e.size();
    }
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == e[i])) {
            first = differing == 0 ? i : first;
            ++differing;
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    const size_t stride = static_cast<size_t>(actual.geometry().stride);
    return ::testing::AssertionFailure() << differing << " slots differ, first at x " << first % stride << ", row "
                                         << first / stride << ": " << ::testing::PrintToString(a[first])
                                         << " instead of " << ::testing::PrintToString(e[first]);
}

}  // namespace medianfilter::testing
