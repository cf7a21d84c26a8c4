#include "tests/filter/guarded_pixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace medianfilter::testing {

GuardedPixels::GuardedPixels(int64_t count, GuardSide side) : count_(count) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Pixel);
    const std::size_t usable = (bytes + page - 1) / page * page;
    mapping_bytes_ = usable + page;
    mapping_ = mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        throw std::bad_alloc();
    }
    auto* start = static_cast<unsigned char*>(mapping_);
    auto* guard = side == GuardSide::kAfter ? start + usable : start;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(mapping_, mapping_bytes_);
        throw std::bad_alloc();
    }
    pixels_ = reinterpret_cast<Pixel*>(side == GuardSide::kAfter ? guard - bytes : guard + page);
}

GuardedPixels::~GuardedPixels() {
    munmap(mapping_, mapping_bytes_);
}

}  // namespace medianfilter::testing
