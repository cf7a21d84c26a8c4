#include "wintest/host_image.h"

#include <algorithm>

namespace wintest {
namespace {

constexpr Pixel kPaddingPixel{0x5A5A, -0x2345, 0x1234};

bool IsPadding(const Pixel& pixel) {
    return pixel.y == kPaddingPixel.y && pixel.cb == kPaddingPixel.cb && pixel.cr == kPaddingPixel.cr;
}

}  // namespace

std::size_t HostImage::SlotCount(const FrameGeometry& geometry) {
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(geometry.height - 1) * geometry.stride + geometry.width;
}

HostImage::HostImage(const FrameGeometry& geometry)
    : geometry_(geometry), slots_(SlotCount(geometry)), block_(slots_ * sizeof(Pixel)) {
    std::fill(pixels(), pixels() + slots_, Pixel{0, 0, 0});
    FillPadding();
}

void HostImage::FillPadding() {
    for (int32_t row = 0; row + 1 < geometry_.height; ++row) {
        Pixel* row_start = pixels() + medianfilter::PixelIndex(geometry_, 0, row);
        std::fill(row_start + geometry_.width, row_start + geometry_.stride, kPaddingPixel);
    }
}

std::vector<Pixel> HostImage::Slots() const {
    return std::vector<Pixel>(pixels(), pixels() + slots_);
}

void HostImage::AssignSlots(const std::vector<Pixel>& slots) {
    std::copy(slots.begin(), slots.begin() + std::min(slots.size(), slots_), pixels());
    FillPadding();
}

std::vector<Pixel> HostImage::InUse() const {
    std::vector<Pixel> in_use;
    for (int32_t row = 0; row < geometry_.height; ++row) {
        const Pixel* row_start = pixels() + medianfilter::PixelIndex(geometry_, 0, row);
        in_use.insert(in_use.end(), row_start, row_start + geometry_.width);
    }
    return in_use;
}

bool HostImage::PaddingIntact() const {
    if (!block_.LeadingPatternIntact()) {
        return false;
    }
    for (int32_t row = 0; row + 1 < geometry_.height; ++row) {
        const Pixel* row_start = pixels() + medianfilter::PixelIndex(geometry_, 0, row);
        if (!std::all_of(row_start + geometry_.width, row_start + geometry_.stride, IsPadding)) {
            return false;
        }
    }
    return true;
}

}  // namespace wintest

