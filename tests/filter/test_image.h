#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "filter/pixel.h"
#include "tests/support/pixel_print.h"

namespace medianfilter::testing {

// Fills the slots between width and stride, so a test can tell whether
// anything wrote there.
inline constexpr Pixel kPaddingPixel{0x5a5a, -0x2525, 0x1234};

// A host-style image: rows of `stride` pixels, `width` of them in use.
class TestImage {
public:
    TestImage(int32_t width, int32_t height, int32_t stride, Pixel fill)
        : geometry_{width, height, stride},
          pixels_(static_cast<size_t>(stride) * static_cast<size_t>(height > 0 ? height : 0), kPaddingPixel) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                at(x, y) = fill;
            }
        }
    }
    TestImage(int32_t width, int32_t height, Pixel fill) : TestImage(width, height, width, fill) {}

    // An image of the same geometry, every pixel in use set to `fill`.
    static TestImage Like(const TestImage& image, Pixel fill) {
        const FrameGeometry& geometry = image.geometry();
        return TestImage(geometry.width, geometry.height, geometry.stride, fill);
    }

    static TestImage FlatLuma(int32_t width, int32_t height, int16_t luma, int32_t stride = 0) {
        return TestImage(width, height, stride > 0 ? stride : width, Pixel{luma, 0, 0});
    }

    Pixel& at(int32_t x, int32_t y) { return pixels_[Index(x, y)]; }
    const Pixel& at(int32_t x, int32_t y) const { return pixels_[Index(x, y)]; }
    void SetLuma(int32_t x, int32_t y, int16_t luma) { at(x, y).y = luma; }

    // Gives every pixel in use its own colour differences, so the tests can
    // tell which pixel of a window was copied.
    void TagColours() {
        for (int32_t y = 0; y < geometry_.height; ++y) {
            for (int32_t x = 0; x < geometry_.width; ++x) {
                at(x, y).cb = static_cast<int16_t>(x + 1);
                at(x, y).cr = static_cast<int16_t>(y + 1);
            }
        }
    }

    const FrameGeometry& geometry() const { return geometry_; }
    Pixel* data() { return pixels_.data(); }
    const Pixel* data() const { return pixels_.data(); }
    std::vector<Pixel>& pixels() { return pixels_; }
    const std::vector<Pixel>& pixels() const { return pixels_; }

private:
    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(geometry_.stride) + static_cast<size_t>(x);
    }

    FrameGeometry geometry_;
    std::vector<Pixel> pixels_;
};

// The in-use positions (x, y) where two images differ, so that a failing
// test says where.
std::vector<std::pair<int32_t, int32_t>> DifferingPixels(const TestImage& a, const TestImage& b);

}  // namespace medianfilter::testing
