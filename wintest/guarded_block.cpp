/*
 * Commits whole pages with one inaccessible page behind them, pushes the block up against that
 * page, and fills the slack in front with a byte value that can be checked later for stray writes.
 */
#include "wintest/guarded_block.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace wintest {
namespace {

constexpr unsigned char kLeadingPattern = 0xA5;

std::size_t PageBytes() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t RoundUp(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

GuardedBlock::GuardedBlock(std::size_t bytes) : bytes_(bytes) {
    const std::size_t page = PageBytes();
    // Zero bytes still get one usable page, so data_ then points straight at the inaccessible
    // page.
    const std::size_t usable = RoundUp(std::max<std::size_t>(bytes, 1), page);
    region_bytes_ = usable + page;
    region_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, region_bytes_, MEM_RESERVE | MEM_COMMIT,
                                                       PAGE_READWRITE));
    DWORD old_protection = 0;
    if (region_ == nullptr || !VirtualProtect(region_ + usable, page, PAGE_NOACCESS, &old_protection)) {
        std::fprintf(stderr, "wintest: cannot set up a guarded block of %zu bytes\n", bytes);
        std::exit(EXIT_FAILURE);
    }
    // With 4096-byte pages, 5000 bytes get 8192 usable ones and data_ starts at offset 3192.
    data_ = region_ + usable - bytes;
    std::fill(region_, data_, kLeadingPattern);
}

GuardedBlock::~GuardedBlock() {
    if (region_ != nullptr) {
        // MEM_RELEASE demands a size of 0.
        VirtualFree(region_, 0, MEM_RELEASE);
    }
}

GuardedBlock::GuardedBlock(GuardedBlock&& other) noexcept
    : region_(other.region_), region_bytes_(other.region_bytes_), data_(other.data_), bytes_(other.bytes_) {
    // The destructor skips a null region_, so the pages are released once, by the new owner.
    other.region_ = nullptr;
    other.data_ = nullptr;
}

bool GuardedBlock::LeadingPatternIntact() const {
    return std::all_of(region_, data_, [](unsigned char byte) { return byte == kLeadingPattern; });
}

const void* GuardedBlock::TrapAddress() const {
    return data_ + bytes_;
}

}  // namespace wintest
