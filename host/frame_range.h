#pragma once

#include <cstdint>
#include <limits>

namespace medianfilter::host {

// The frames of the input to filter and write: count frames from first,
// or fewer when the input ends sooner. The default is the whole input.
struct FrameRange {
    int64_t first = 0;
    int64_t count = std::numeric_limits<int64_t>::max();

    bool Whole() const { return first == 0 && count == std::numeric_limits<int64_t>::max(); }
    // One past the last frame of the range, without overflow.
    int64_t End() const {
        return count > std::numeric_limits<int64_t>::max() - first ? std::numeric_limits<int64_t>::max()
                                                                   : first + count;
    }
};

}  // namespace medianfilter::host
