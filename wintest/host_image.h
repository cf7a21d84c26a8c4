#pragma once

#include <vector>

#include "filter/pixel.h"
#include "wintest/guarded_block.h"

namespace wintest {

using medianfilter::FrameGeometry;
using medianfilter::Pixel;

// One of the host's frame buffers: exactly (height - 1) * stride + width
// pixels, ending at an inaccessible page, with the pixels between width and
// stride (and the bytes in front) holding a pattern no one may touch.
class HostImage {
public:
    explicit HostImage(const FrameGeometry& geometry);

    Pixel* pixels() { return reinterpret_cast<Pixel*>(block_.data()); }
    const Pixel* pixels() const { return reinterpret_cast<const Pixel*>(block_.data()); }
    std::size_t slot_count() const { return slots_; }
    const FrameGeometry& geometry() const { return geometry_; }

    // The slots of the image, padding included, for handing to the reference.
    std::vector<Pixel> Slots() const;
    void AssignSlots(const std::vector<Pixel>& slots);
    // The width x height pixels in use, row by row.
    std::vector<Pixel> InUse() const;
    bool PaddingIntact() const;

private:
    static std::size_t SlotCount(const FrameGeometry& geometry);
    void FillPadding();

    FrameGeometry geometry_;
    std::size_t slots_;
    GuardedBlock block_;
};

}  // namespace wintest
