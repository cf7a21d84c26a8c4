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
    // The first progressive pass ran with the count and its result is in
    // work_image: the frame is progressive and nothing overwrote it.
    bool first_pass_done = false;
    int64_t first_pass_replaced = 0;
};

// The first median pass of a frame, offered to the judgement so that the
// comb count can run it in the same sweep. Only a progressive pass from
// current_image into work_image.
struct FirstPassOffer {
    CountAndPassKernel kernel;
    MedianPassJob job;
};

// Decides whether the frame in current_image is interlaced and whether the
// judgement display replaces it. May leave a scratch image in work_image;
// with show_judgement set, work_image holds the display. current_image is
// never written. The buffers must already serve the frame's columns; the
// comb map is grown here when the display needs it. With an offer, and no
// display to draw, the count runs the offered pass along with it; whether
// that pass is the frame's first pass is in first_pass_done. With
// passes_follow set the caller runs a median pass into work_image whenever
// no display is shown, so the two-pass check counts the bob image without
// writing it there.
Judgement JudgeInterlace(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings,
                         const FrameBuffers& frame, FrameServices& services, FrameReport* report,
                         const FirstPassOffer* first_pass = nullptr, bool passes_follow = false);

// Copies the even rows and fills each odd row with the truncating average of
// the rows around it (the row above twice for a last odd row).
void BuildBobImage(const FrameGeometry& geometry, const Pixel* source, Pixel* target);

// The raw comb count of the bob image of job.source, worked out column by
// column from the frame's lumas without writing the image: job.target is
// not used.
int32_t CountBobImageRaw(const BobCountJob& job);

// The comb magnitudes of the map as a grey picture, red-tinted when interlaced.
void RenderJudgementDisplay(const FrameGeometry& geometry, const Pixel* comb_map, Pixel* target, bool interlaced);

}  // namespace medianfilter
