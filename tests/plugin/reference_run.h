#pragma once

#include <optional>

#include "tests/plugin/native_host.h"

namespace plugin_test {

struct ReferenceResult {
    Image current;  // the buffer current_image designates on return
    Image work;
    bool exchanged;
    ServiceLog calls;
};

// The filter core run directly, with its own state as at load: an update
// with `at_update` when given, then the frame under `at_proc`. Service calls
// are logged with `edit_handle`, the handle the host under test hands out.
ReferenceResult RunReference(const std::optional<Settings>& at_update, const Settings& at_proc,
                             const FrameGeometry& geometry, Image current, Image work, int32_t frame_index,
                             const ClipSource& clip, uintptr_t edit_handle);

}  // namespace plugin_test
