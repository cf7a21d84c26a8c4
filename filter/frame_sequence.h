#pragma once

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_services.h"

namespace medianfilter {

struct NeighbourFrames {
    const Pixel* prev_image = nullptr;
    const Pixel* next_image = nullptr;
};

// Asks the host for frame_index - 1 and then frame_index + 1; at the ends of
// the clip the frame inside it serves as both. When the frame chosen lies
// outside the clip too (a clip of one frame) both stay null: no temporal gate.
NeighbourFrames SelectNeighbourFrames(const FrameBuffers& frame, FrameServices& services);

// The per-frame sequence: neighbours, judgement, then either the judgement
// display or pass_count median passes, each followed by an exchange of
// current_image and work_image. A frame beyond the buffers, or any frame when
// the buffers could not be allocated, passes through with nothing written.
void ProcessFrame(FilterState& state, const LiveSettings& settings, FrameBuffers& frame, FrameServices& services,
                  FrameReport* report = nullptr);

}  // namespace medianfilter
