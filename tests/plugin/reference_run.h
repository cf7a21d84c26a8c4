#pragma once

#include <optional>

#include "tests/plugin/native_host.h"

namespace plugin_test {

struct ReferenceResult {
    Image current;  // the buffer current_image designates on return
    Image work;
    bool exchanged;
    std::vector<ServiceCall> calls;
};

// The filter core run directly, with its own state as at load: an update
// with `at_update` when given, then the frame under `at_proc`.
ReferenceResult RunReference(const std::optional<Settings>& at_update, const Settings& at_proc,
                             const FrameGeometry& geometry, Image current, Image work, int32_t frame_index,
                             const ClipSource& clip);

}  // namespace plugin_test
