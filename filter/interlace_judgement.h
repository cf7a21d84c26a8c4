#pragma once

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_services.h"
#include "filter/work_buffers.h"

namespace medianfilter {

// The judgement display is red-tinted through this colour difference.
inline constexpr int16_t kInterlacedDisplayCr = 2047;

struct Judgement {
    bool interlaced = false;
    bool show_judgement = false;
    // The display was asked for but no comb map could be had for the frame:
    // nothing was counted and the frame is to pass through as it came.
    bool comb_map_unavailable = false;
};

// Decides whether the frame in current_image is interlaced and whether the
// judgement display replaces it. May leave a scratch image in work_image;
// with show_judgement set, work_image holds the display. current_image is
// never written. The buffers must already serve the frame's columns; the
// comb map is grown here when the display needs it.
Judgement JudgeInterlace(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings,
                         const FrameBuffers& frame, FrameServices& services, FrameReport* report);

// Copies the even rows and fills each odd row with the truncating average of
// the rows around it (the row above twice for a last odd row).
void BuildBobImage(const FrameGeometry& geometry, const Pixel* source, Pixel* target);

// The comb magnitudes of the map as a grey picture, red-tinted when interlaced.
void RenderJudgementDisplay(const FrameGeometry& geometry, const Pixel* comb_map, Pixel* target, bool interlaced);

}  // namespace medianfilter
