#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "filter/work_buffers.h"

namespace medianfilter::fuzz {

// Gives the work buffers aligned heap memory, except for the allocations
// whose bit is set in fail_mask (the first one is bit 0).
struct FailingAllocator {
    static constexpr int32_t kMaskBits = 32;

    uint32_t fail_mask = 0;
    int32_t calls = 0;

    static void* Allocate(void* context, std::size_t bytes) {
        auto* self = static_cast<FailingAllocator*>(context);
        const int32_t call = self->calls++;
        if (call < kMaskBits && ((self->fail_mask >> call) & 1u) != 0) {
            return nullptr;
        }
        return ::operator new(bytes, std::align_val_t{kBufferAlignment}, std::nothrow);
    }
    static void Release(void* /*context*/, void* memory) {
        ::operator delete(memory, std::align_val_t{kBufferAlignment});
    }

    BufferAllocator Hook() { return BufferAllocator{Allocate, Release, this}; }
};

}  // namespace medianfilter::fuzz
