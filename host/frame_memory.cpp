#include "host/frame_memory.h"

#include <sys/mman.h>

#include <limits>
#include <new>

namespace medianfilter::host {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kCacheLineBytes = 64;

bool TakesHugePages(std::size_t bytes) {
    return bytes >= kHugePageBytes;
}

std::size_t WholeHugePages(std::size_t bytes) {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

void* AllocateFrameMemory(std::size_t bytes) {
    if (!TakesHugePages(bytes)) {
        return ::operator new(bytes, std::align_val_t{kCacheLineBytes});
    }
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes) {
        throw std::bad_alloc();
    }
    const std::size_t whole = WholeHugePages(bytes);
    void* memory = ::operator new(whole, std::align_val_t{kHugePageBytes});
    // Only advice: without it, or where it is refused, the memory works as it is.
    madvise(memory, whole, MADV_HUGEPAGE);
    return memory;
}

void ReleaseFrameMemory(void* memory, std::size_t bytes) {
    const std::size_t alignment = TakesHugePages(bytes) ? kHugePageBytes : kCacheLineBytes;
    ::operator delete(memory, std::align_val_t{alignment});
}

}  // namespace medianfilter::host
