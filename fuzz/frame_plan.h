#pragma once

#include <array>
#include <cstdint>

#include "filter/kernels.h"
#include "filter/pixel.h"
#include "filter/settings.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_services.h"

namespace medianfilter::fuzz {

// Settings as a host might hold them: mostly inside the controls' ranges,
// now and then any 32-bit value.
FilterSettings DrawSettings(FuzzInput& input);

// Mostly small frames, so that each input runs fast; now and then one near
// the row count the plug-in prepares for, a frame up to HD, or a strip wider
// or taller than HD. Strides are sometimes below the width, negative too.
FrameGeometry DrawGeometry(FuzzInput& input);

struct ClipPosition {
    int32_t frame_index;
    int32_t frame_count;
};

// Positions at the ends of a clip and of the 32-bit range as often as inside.
ClipPosition DrawClipPosition(FuzzInput& input);

// Everything about one frame that is the host's, apart from its images.
struct FramePlan {
    FrameGeometry geometry;
    ClipPosition position;
    int32_t writing_answer;
    std::array<Answer, FuzzServices::kAnsweredRequests> answers;
    // The median pass variant whose kernels are compared directly on this
    // frame, next to the frame as a whole: one per frame keeps inputs fast.
    MedianWindow compared_window;
    PassRows compared_rows;
    TemporalGate compared_gate;
};

FramePlan DrawFramePlan(FuzzInput& input, const FrameGeometry& geometry);

}  // namespace medianfilter::fuzz
