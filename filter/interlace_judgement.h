#pragma once

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_services.h"

namespace medianfilter {

struct Judgement {
    bool interlaced = false;
    bool show_judgement = false;
    // The display was asked for but the frame is too large for comb_map:
    // nothing was counted and the frame is to pass through as it came.
    bool beyond_comb_map = false;
};

// Decides whether the frame in current_image is interlaced and whether the
// judgement display replaces it. May leave a scratch image in work_image;
// with show_judgement set, work_image holds the display. current_image is
// never written. The caller makes sure the frame fits the buffers.
Judgement JudgeInterlace(FilterState& state, const LiveSettings& settings, const FrameBuffers& frame,
                         FrameServices& services, FrameReport* report);

// Copies the even rows and fills each odd row with the truncating average of
// the rows around it (the row above twice for a last odd row).
void BuildBobImage(const FrameBuffers& frame);

// The comb magnitudes of comb_map as a grey picture, red-tinted when interlaced.
void RenderJudgementDisplay(const FilterState& state, const FrameBuffers& frame, bool interlaced);

}  // namespace medianfilter
