#pragma once

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_services.h"
#include "filter/work_buffers.h"

namespace medianfilter {

// How the passes pick their mode. A host whose user knows the material is
// interlaced can have every frame filtered by field; the judgement still
// runs and is reported (and drawn by the display) as it found.
enum class PassModeChoice {
    kAsJudged,
    kAlwaysField,
};

struct NeighbourFrames {
    const Pixel* prev_image = nullptr;
    const Pixel* next_image = nullptr;
};

// Asks the host for frame_index - 1 and then frame_index + 1; at the ends of
// the clip the frame inside it serves as both. When a frame chosen lies
// outside the clip too (a clip of one frame), or the host answered null for
// one, both stay null: no temporal gate for this frame.
NeighbourFrames SelectNeighbourFrames(const FrameBuffers& frame, FrameServices& services);

// The per-frame sequence: neighbours, judgement, then either the judgement
// display or pass_count median passes, each followed by an exchange of
// current_image and work_image. The buffers grow to the frame's size first.
// A frame passes through with nothing written and nothing exchanged when the
// buffers cannot be grown for it, when its stride is below its width, or
// before the instance chose its kernels.
void ProcessFrame(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings, FrameBuffers& frame,
                  FrameServices& services, FrameReport* report = nullptr,
                  PassModeChoice mode_choice = PassModeChoice::kAsJudged);

}  // namespace medianfilter
