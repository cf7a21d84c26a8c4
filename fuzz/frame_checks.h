#pragma once

#include "filter/filter_state.h"
#include "filter/settings.h"
#include "fuzz/host_frame.h"
#include "fuzz/level_run.h"
#include "fuzz/require.h"

namespace medianfilter::fuzz {

// What must hold for any frame, whatever the settings and the host: nothing
// outside the pixels in use is written, the host's images stay as they were,
// the host is asked exactly what the sequence asks, a frame the filter cannot
// take goes through untouched, the buffers are exchanged once per pass (once
// for the display), and a single pass only ever moves a pixel within its
// window. `state` and `settings` are those the frame was filtered with.
void CheckFrame(const HostFrame& host, const FilterState& state, const FilterSettings& settings,
                const FrameOutcome& outcome);

// The host's images that the filter may only read are as they were drawn.
void CheckNeighboursUnchanged(const HostFrame& host, const NeighbourImages& drawn);

}  // namespace medianfilter::fuzz
