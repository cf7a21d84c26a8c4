#pragma once

#include <cstdint>
#include <vector>

namespace wintest {

enum class Service { kGetFrameImage, kIsWritingOutput, kOther };

// One call the plug-in made into the host.
struct ServiceCall {
    Service service;
    uint32_t edit_handle;
    int32_t frame_number;  // GetFrameImage only

    bool operator==(const ServiceCall&) const = default;
};

using ServiceLog = std::vector<ServiceCall>;

}  // namespace wintest
