/*
 * Lays out a frame buffer inside a guarded block and can tell later whether anything outside the
 * used pixels was written. The geometry decides how many slots exist and where row 0 starts among
 * them; the constructor zeroes them and then marks the gaps between rows, which PaddingIntact
 * looks at after a call. AssignSlots puts the marks back, so a copied-in image can be checked the
 * same way.
 */
#include "wintest/host_image.h"

#include <algorithm>

namespace wintest {
namespace {

constexpr Pixel kPaddingPixel{0x5A5A, -0x2345, 0x1234};

bool IsPadding(const Pixel& pixel) {
    return pixel == kPaddingPixel;
}

bool HasPixels(const FrameGeometry& geometry) {
    return geometry.width > 0 && geometry.height > 0;
}

// The index of the lowest and one past the highest pixel any row reaches,
// relative to row 0's first pixel.
int64_t LowestIndex(const FrameGeometry& geometry) {
    // With a negative stride the last row lies lowest: 96x72 at stride -100 reaches from -7100 up
    // to 96, which makes 7196 slots with row 0 at slot 7100.
    return std::min<int64_t>(0, medianfilter::PixelIndex(geometry, 0, geometry.height - 1));
}

int64_t EndIndex(const FrameGeometry& geometry) {
    return std::max<int64_t>(0, medianfilter::PixelIndex(geometry, 0, geometry.height - 1)) + geometry.width;
}

std::size_t SlotCount(const FrameGeometry& geometry) {
    return HasPixels(geometry) ? static_cast<std::size_t>(EndIndex(geometry) - LowestIndex(geometry)) : 0;
}

std::size_t Origin(const FrameGeometry& geometry) {
    return HasPixels(geometry) ? static_cast<std::size_t>(-LowestIndex(geometry)) : 0;
}

}  // namespace

HostImage::HostImage(const FrameGeometry& geometry, std::size_t backed_slots)
    : HostImage(geometry, backed_slots != 0 ? backed_slots : SlotCount(geometry),
                backed_slots != 0 ? 0 : Origin(geometry), backed_slots != 0) {}

HostImage::HostImage(const FrameGeometry& geometry, std::size_t slots, std::size_t origin, bool backed)
    : geometry_(geometry), slots_(slots), origin_(origin), backed_only_(backed), block_(slots * sizeof(Pixel)) {
    std::fill(Base(), Base() + slots_, Pixel{0, 0, 0});
    FillPadding();
}

FrameGeometry HostImage::PaintableGeometry() const {
    if (backed_only_) {
        const auto slots = static_cast<int32_t>(slots_);
        // One row as long as the backing, so that painting stays within slots that the full
        // geometry would overrun.
        return FrameGeometry{slots, 1, slots};
    }
    return geometry_;
}

// Rows that overlap or run bottom-up leave no gap of their own between them,
// and a frame without pixels has no rows to leave gaps between.
bool HostImage::HasPadding() const {
    return !backed_only_ && HasPixels(geometry_) && geometry_.stride > geometry_.width;
}

void HostImage::FillPadding() {
    if (!HasPadding()) {
        return;
    }
    // The last row is left out because the block ends at its last pixel; marking up to its stride
    // would hit the inaccessible page.
    for (int32_t row = 0; row + 1 < geometry_.height; ++row) {
        Pixel* row_start = pixels() + medianfilter::PixelIndex(geometry_, 0, row);
        std::fill(row_start + geometry_.width, row_start + geometry_.stride, kPaddingPixel);
    }
}

std::vector<Pixel> HostImage::Slots() const {
    return std::vector<Pixel>(Base(), Base() + slots_);
}

void HostImage::AssignSlots(const std::vector<Pixel>& slots) {
    // A shorter vector leaves the remaining slots as they were, a longer one is cut off.
    std::copy(slots.begin(), slots.begin() + std::min(slots.size(), slots_), Base());
    FillPadding();
}

std::vector<Pixel> HostImage::InUse() const {
    const FrameGeometry paintable = PaintableGeometry();
    std::vector<Pixel> in_use;
    for (int32_t row = 0; row < paintable.height; ++row) {
        const Pixel* row_start = pixels() + medianfilter::PixelIndex(paintable, 0, row);
        in_use.insert(in_use.end(), row_start, row_start + paintable.width);
    }
    return in_use;
}

bool HostImage::PaddingIntact() const {
    // Bytes below the lowest slot are checked even for images that have no gaps between rows.
    if (!block_.LeadingPatternIntact()) {
        return false;
    }
    if (!HasPadding()) {
        return true;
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
