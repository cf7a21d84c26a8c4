#pragma once

// When a sweep that counts and runs a pass speculatively gives the pass up.

#include <cstdint>

namespace medianfilter::x86 {
namespace {

// A count gathered over the first rows says little about the frame, and a
// pass given up too soon may have to run over again, a whole pass lost: a
// projection is trusted only after kLeastProbeRows and only when it carries
// the count past kProjectionMargin times the limit.
constexpr int32_t kLeastProbeRows = 16;
constexpr uint64_t kProjectionMargin = 2;

// Whether the count after rows_swept of height rows is past the limit, or
// well on its way there.
bool CountHeadsPastLimit(int32_t count, int32_t rows_swept, int32_t height, int32_t limit) {
    if (count > limit) {
        return true;
    }
    // Here 0 <= count <= limit and rows_swept < height: the products fit
    // unsigned 64 bits, even at the ends of the 32-bit range.
    return rows_swept >= kLeastProbeRows &&
           static_cast<uint64_t>(count) * static_cast<uint64_t>(height) >
               kProjectionMargin * static_cast<uint64_t>(limit) * static_cast<uint64_t>(rows_swept);
}

}  // namespace
}  // namespace medianfilter::x86
