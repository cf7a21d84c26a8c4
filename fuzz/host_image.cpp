/*
 * Sizes and fills host images and checks their padding. The size and padding functions both treat
 * overlapping rows as a special case through RowsOverlap, so they agree on which pixels exist.
 */
#include "fuzz/host_image.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>

namespace medianfilter::fuzz {

bool RowsOverlap(const FrameGeometry& geometry) {
    return geometry.width > 0 && geometry.height > 0 && geometry.stride < geometry.width;
}

std::size_t HostImageSize(const FrameGeometry& geometry) {
    if (RowsOverlap(geometry)) {
        return static_cast<std::size_t>(geometry.width);
    }
    // The product is taken in 64 bits and clamped, since an empty frame may have a negative
    // stride: height 10 with stride -1 gives -10, hence no pixels.
    const int64_t pixels = int64_t{geometry.height} * geometry.stride;
    return static_cast<std::size_t>(std::max<int64_t>(pixels, 0));
}

std::vector<Pixel> BlankHostImage(const FrameGeometry& geometry) {
    return std::vector<Pixel>(HostImageSize(geometry), kPadding);
}

bool PaddingUntouched(const FrameGeometry& geometry, const std::vector<Pixel>& image) {
    if (RowsOverlap(geometry)) {
        return true;
    }
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = geometry.width; x < geometry.stride; ++x) {
            if (image[static_cast<std::size_t>(PixelIndex(geometry, x, y))] != kPadding) {
                return false;
            }
        }
    }
    return true;
}

PoisonedImage::PoisonedImage(const FrameGeometry& geometry) : pixels_(BlankHostImage(geometry)) {
    ASAN_POISON_MEMORY_REGION(pixels_.data(), pixels_.size() * sizeof(Pixel));
}

PoisonedImage::~PoisonedImage() {
    // This runs before pixels_ is destroyed, so the memory is no longer marked when the vector
    // frees it.
    ASAN_UNPOISON_MEMORY_REGION(pixels_.data(), pixels_.size() * sizeof(Pixel));
}

}  // namespace medianfilter::fuzz
