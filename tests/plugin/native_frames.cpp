/*
 * Paints synthetic images for the filter tests. Both kinds of frame start from the same linear
 * ramp and then change luma alone: one adds isolated spikes, the other draws a flat object whose
 * even and odd rows are displaced. Pixels between width and stride stay zero.
 */
#include "tests/plugin/native_frames.h"

namespace plugin_test {
namespace {

constexpr int16_t kRampBase = 1000;
constexpr int16_t kRampColumnStep = 4;
constexpr int16_t kRampRowStep = 3;
constexpr int16_t kSpike = 2500;
constexpr int16_t kObjectLuma = 6000;
constexpr int32_t kSharedSpikeSpacing = 7;
constexpr int32_t kOwnSpikeSpacing = 11;

Image Ramp(const FrameGeometry& geometry) {
    Image image(static_cast<std::size_t>(geometry.height) * geometry.stride, Pixel{0, 0, 0});
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            // For example, x = 10, y = 2 gives luma 1000 + 40 + 6 = 1046, cb 8 and cr 2.
            image[medianfilter::PixelIndex(geometry, x, y)] =
                Pixel{static_cast<int16_t>(kRampBase + kRampColumnStep * x + kRampRowStep * y),
                      static_cast<int16_t>(x - y), static_cast<int16_t>(y)};
        }
    }
    return image;
}

void AddSpikes(Image& image, const FrameGeometry& geometry, int32_t spacing, int32_t offset) {
    const int32_t pixels = geometry.width * geometry.height;
    // n numbers the visible pixels row by row, without the stride padding. Spacing 7 steps by 49,
    // so at width 64 the third spike, n = 98, falls on x = 34, y = 1. Both spacings are odd, so n
    // changes parity at each step and the spikes alternate in sign.
    for (int32_t n = offset; n < pixels; n += spacing * spacing) {
        Pixel& pixel = image[medianfilter::PixelIndex(geometry, n % geometry.width, n / geometry.width)];
        pixel.y = static_cast<int16_t>(pixel.y + (n % 2 == 0 ? kSpike : -kSpike));
    }
}

}  // namespace

Image ImpulseFrame(const FrameGeometry& geometry, int32_t frame_number) {
    Image image = Ramp(geometry);
    AddSpikes(image, geometry, kSharedSpikeSpacing, 0);
    // The start moves with the frame number: 1 for frame 0, 12 for frame 1, 23 for frame 2.
    AddSpikes(image, geometry, kOwnSpikeSpacing, frame_number * kOwnSpikeSpacing + 1);
    return image;
}

Image WovenFrame(const FrameGeometry& geometry, int32_t frame_number) {
    constexpr int32_t kFieldsPerFrame = 2;
    Image image = Ramp(geometry);
    const int32_t shift = geometry.width / 10;
    for (int32_t y = geometry.height / 6; y < geometry.height - geometry.height / 6; ++y) {
        // Each field moves the object by one shift. At width 100 the shift is 10: in frame 1 even
        // rows start at 40 and odd rows at 50, and frame 2 goes on at 60.
        const int32_t left = geometry.width / 5 + (frame_number * kFieldsPerFrame + y % 2) * shift;
        for (int32_t x = left; x < left + geometry.width / 3 && x < geometry.width; ++x) {
            image[medianfilter::PixelIndex(geometry, x, y)].y = kObjectLuma;
        }
    }
    return image;
}

}  // namespace plugin_test
