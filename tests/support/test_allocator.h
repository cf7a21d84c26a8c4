#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <new>

#include "filter/work_buffers.h"

namespace medianfilter::test_support {

// An allocator for the work buffers that counts what it hands out, keeps
// the extent of every live block, and fails on purpose: every request while
// `fail_all` is set, and any request of at least `fail_from_bytes` bytes.
class TestAllocator {
public:
    TestAllocator() = default;
    TestAllocator(const TestAllocator&) = delete;
    TestAllocator& operator=(const TestAllocator&) = delete;
    ~TestAllocator() {
        for (const auto& [block, bytes] : live_) {
            ::operator delete(block, std::align_val_t{kBufferAlignment});
        }
    }

    bool fail_all = false;
    std::size_t fail_from_bytes = std::numeric_limits<std::size_t>::max();

    BufferAllocator Hook() { return BufferAllocator{&Allocate, &ReleaseBlock, this}; }

    int64_t allocations() const { return allocations_; }
    int64_t failures() const { return failures_; }
    std::size_t live_blocks() const { return live_.size(); }

    // Whether `bytes` bytes from `begin` lie inside one live block.
    bool Covers(const void* begin, std::size_t bytes) const {
        const auto* address = static_cast<const unsigned char*>(begin);
        for (const auto& [block, block_bytes] : live_) {
            const auto* start = static_cast<const unsigned char*>(block);
            if (address >= start && address + bytes <= start + block_bytes) {
                return true;
            }
        }
        return false;
    }

private:
    static void* Allocate(void* context, std::size_t bytes) {
        auto& self = *static_cast<TestAllocator*>(context);
        if (self.fail_all || bytes >= self.fail_from_bytes) {
            ++self.failures_;
            return nullptr;
        }
        void* block = ::operator new(bytes, std::align_val_t{kBufferAlignment}, std::nothrow);
        if (block == nullptr) {
            ++self.failures_;
            return nullptr;
        }
        self.live_[block] = bytes;
        ++self.allocations_;
        return block;
    }

    static void ReleaseBlock(void* context, void* block) {
        auto& self = *static_cast<TestAllocator*>(context);
        self.live_.erase(block);
        ::operator delete(block, std::align_val_t{kBufferAlignment});
    }

    std::map<void*, std::size_t> live_;
    int64_t allocations_ = 0;
    int64_t failures_ = 0;
};

}  // namespace medianfilter::test_support
