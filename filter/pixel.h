#pragma once

#include <cstdint>

namespace medianfilter {

// One sample of the host's picture: luma and the two colour differences,
// six bytes with no padding, exactly as the host lays its frames out.
struct Pixel {
    int16_t y;
    int16_t cb;
    int16_t cr;

    bool operator==(const Pixel&) const = default;
};
static_assert(sizeof(Pixel) == 6, "the host's frames are packed six-byte triples");

// Geometry shared by every image of one frame: pixel (x, y) is at
// index y * stride + x; only width * height pixels are in use.
struct FrameGeometry {
    int32_t width;
    int32_t height;
    int32_t stride;
};

inline int64_t PixelIndex(const FrameGeometry& geometry, int32_t x, int32_t y) {
    return static_cast<int64_t>(y) * geometry.stride + x;
}

}  // namespace medianfilter
