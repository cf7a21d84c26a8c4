#pragma once

#include <cstdint>
#include <vector>

namespace medianfilter::test_support {

enum class Service { kGetFrameImage, kIsWritingOutput, kOther };

// One call the filter made into its host. The edit handle is kept as a
// number so that hosts with 32-bit records and native ones log alike.
struct ServiceCall {
    Service service;
    uintptr_t edit_handle;
    int32_t frame_number;  // GetFrameImage only

    bool operator==(const ServiceCall&) const = default;
};

using ServiceLog = std::vector<ServiceCall>;

inline ServiceCall FrameImageCall(uintptr_t edit_handle, int32_t frame_number) {
    return ServiceCall{Service::kGetFrameImage, edit_handle, frame_number};
}

inline ServiceCall WritingOutputCall(uintptr_t edit_handle) {
    return ServiceCall{Service::kIsWritingOutput, edit_handle, 0};
}

}  // namespace medianfilter::test_support
