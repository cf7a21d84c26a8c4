#pragma once

#include <cstddef>
#include <vector>

#include "filter/pixel.h"

namespace medianfilter::host {

// Memory of whole frames. A frame buffer of at least one huge page starts on
// a huge-page boundary, is rounded up to whole huge pages and is advised to
// the kernel as such: the conversion and the filter sweep several frames of
// megabytes each in turn, and with small pages nearly every page they touch
// costs a walk of the page tables (a 1080-line picture of pixels alone spans
// more small pages than the TLB holds). Smaller buffers start on a cache
// line. Where the system has no huge pages the advice changes nothing.
void* AllocateFrameMemory(std::size_t bytes);
void ReleaseFrameMemory(void* memory, std::size_t bytes);

template <typename T>
struct FrameAllocator {
    using value_type = T;

    FrameAllocator() = default;
    template <typename U>
    FrameAllocator(const FrameAllocator<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(AllocateFrameMemory(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) { ReleaseFrameMemory(memory, count * sizeof(T)); }

    template <typename U>
    bool operator==(const FrameAllocator<U>&) const {
        return true;
    }
};

// A picture on the filter's scale held in frame memory.
using PixelPicture = std::vector<Pixel, FrameAllocator<Pixel>>;

}  // namespace medianfilter::host
