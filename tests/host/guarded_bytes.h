#pragma once

#include <cstddef>
#include <cstdint>

namespace medianfilter::host::testing {

// Bytes that end exactly where an inaccessible page begins, as a row of
// samples or pixels may end at the end of a frame's buffer: a read or write
// past the end faults at once.
class GuardedBytes {
public:
    explicit GuardedBytes(std::size_t count);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() { return bytes_; }
    std::size_t size() const { return count_; }

private:
    void* mapping_ = nullptr;
    std::size_t mapping_bytes_ = 0;
    uint8_t* bytes_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace medianfilter::host::testing
