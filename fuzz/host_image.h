#pragma once

#include <cstddef>
#include <vector>

#include "filter/pixel.h"

namespace medianfilter::fuzz {

// What stands between the rows of a host's image and must never change.
inline constexpr Pixel kPadding{0x5151, 0x5151, 0x5151};

// A frame whose rows overlap (stride below width) reaches outside any
// image a host can hand over; the filter must leave it alone.
bool RowsOverlap(const FrameGeometry& geometry);

// The pixels a host holds for a frame: height * stride, nothing more. For a
// frame with overlapping rows only its first row, which the filter must not
// touch either.
std::size_t HostImageSize(const FrameGeometry& geometry);

// A host image with every pixel, in use or not, set to kPadding.
std::vector<Pixel> BlankHostImage(const FrameGeometry& geometry);

// Whether every pixel between the end of a row and the next row still holds
// kPadding.
bool PaddingUntouched(const FrameGeometry& geometry, const std::vector<Pixel>& image);

// An image laid out like the frame that no one may read: the address
// sanitizer reports any access to it.
class PoisonedImage {
public:
    explicit PoisonedImage(const FrameGeometry& geometry);
    ~PoisonedImage();
    PoisonedImage(const PoisonedImage&) = delete;
    PoisonedImage& operator=(const PoisonedImage&) = delete;

    const Pixel* data() const { return pixels_.data(); }

private:
    std::vector<Pixel> pixels_;
};

}  // namespace medianfilter::fuzz
