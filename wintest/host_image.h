#pragma once

#include <vector>

#include "filter/pixel.h"
#include "wintest/guarded_block.h"

namespace wintest {

using medianfilter::FrameGeometry;
using medianfilter::Pixel;

// One of the host's frame buffers: exactly the pixels its rows reach, from
// the lowest row in memory to the end of row 0, ending at an inaccessible
// page, with the pixels between width and stride (and the bytes in front)
// holding a pattern no one may touch. A negative stride lays the rows out
// bottom-up below row 0; a stride below the width makes them overlap.
class HostImage {
public:
    // With `backed_slots` other than 0, only that many pixels from row 0 on
    // exist: a frame no 32-bit process could hold in full, which the plug-in
    // has to refuse without reading it.
    explicit HostImage(const FrameGeometry& geometry, std::size_t backed_slots = 0);

    // Where row 0 starts: the address handed to the plug-in.
    Pixel* pixels() { return Base() + origin_; }
    const Pixel* pixels() const { return Base() + origin_; }
    std::size_t slot_count() const { return slots_; }
    const FrameGeometry& geometry() const { return geometry_; }
    // The geometry that paints exactly the pixels that exist, from pixels().
    FrameGeometry PaintableGeometry() const;

    // Every slot that exists, padding included, lowest address first, for
    // handing to the reference and for comparing.
    std::vector<Pixel> Slots() const;
    void AssignSlots(const std::vector<Pixel>& slots);
    // The width x height pixels in use, row by row.
    std::vector<Pixel> InUse() const;
    bool PaddingIntact() const;

private:
    HostImage(const FrameGeometry& geometry, std::size_t slots, std::size_t origin, bool backed);
    Pixel* Base() { return reinterpret_cast<Pixel*>(block_.data()); }
    const Pixel* Base() const { return reinterpret_cast<const Pixel*>(block_.data()); }
    bool HasPadding() const;
    void FillPadding();

    FrameGeometry geometry_;
    std::size_t slots_;
    std::size_t origin_;  // slots in front of row 0's first pixel
    bool backed_only_;
    GuardedBlock block_;
};

}  // namespace wintest
