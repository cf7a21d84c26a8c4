#pragma once

#include <cstddef>
#include <cstdint>

namespace wintest {

// Memory that ends exactly where an inaccessible page begins, so that any
// access past its end faults on the spot. The bytes in front of it, up to
// the start of its first page, hold a pattern that must survive unchanged.
class GuardedBlock {
public:
    explicit GuardedBlock(std::size_t bytes);
    ~GuardedBlock();
    GuardedBlock(GuardedBlock&& other) noexcept;
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    GuardedBlock& operator=(GuardedBlock&&) = delete;

    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return bytes_; }
    bool LeadingPatternIntact() const;

    // Any address inside the inaccessible page: a pointer that must never be
    // followed.
    const void* TrapAddress() const;

private:
    unsigned char* region_ = nullptr;
    std::size_t region_bytes_ = 0;
    unsigned char* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace wintest
