#pragma once

#include "tests/plugin/native_host.h"

namespace plugin_test {

// A ramp (zero vertical second differences) with isolated spikes, some at
// the same places in every frame of the clip and some only in this one.
Image ImpulseFrame(const FrameGeometry& geometry, int32_t frame_number);

// Two fields of an object moving sideways, woven: combs on its edges.
Image WovenFrame(const FrameGeometry& geometry, int32_t frame_number);

}  // namespace plugin_test
