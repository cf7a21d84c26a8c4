#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/pixel.h"

namespace medianfilter::testing {

// Pixels that end exactly where an inaccessible page begins, the way a
// host's image may end right after its last row's stride pixels: a read or
// write past the end faults at once. Six-byte pixels that end on a page
// start on a 16-byte boundary only when their count is a multiple of 8, so
// most sizes also give loads an unaligned start.
// With the guard before, the pixels start right after the inaccessible
// page instead, so that a read before the first pixel faults.
enum class GuardSide { kAfter, kBefore };

class GuardedPixels {
public:
    explicit GuardedPixels(int64_t count, GuardSide side = GuardSide::kAfter);
    ~GuardedPixels();
    GuardedPixels(const GuardedPixels&) = delete;
    GuardedPixels& operator=(const GuardedPixels&) = delete;

    Pixel* data() { return pixels_; }
    const Pixel* data() const { return pixels_; }
    int64_t size() const { return count_; }

private:
    void* mapping_ = nullptr;
    std::size_t mapping_bytes_ = 0;
    Pixel* pixels_ = nullptr;
    int64_t count_ = 0;
};

}  // namespace medianfilter::testing
