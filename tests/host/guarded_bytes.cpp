/*
 * Maps whole pages plus one, makes the last one inaccessible and places the requested bytes
 * directly in front of it, until the destructor unmaps everything.
 */
#include "tests/host/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace medianfilter::host::testing {

GuardedBytes::GuardedBytes(std::size_t count) : count_(count) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes give 8192 and 0 bytes give 0,
    // leaving just the guard page.
    const std::size_t usable = (count + page - 1) / page * page;
    mapping_bytes_ = usable + page;
    mapping_ = mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        throw std::bad_alloc();
    }
    auto* guard = static_cast<uint8_t*>(mapping_) + usable;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        // The destructor does not run when the constructor throws, so the mapping is released
        // here.
        munmap(mapping_, mapping_bytes_);
        throw std::bad_alloc();
    }
    bytes_ = guard - count;
}

GuardedBytes::~GuardedBytes() {
    munmap(mapping_, mapping_bytes_);
}

}  // namespace medianfilter::host::testing
