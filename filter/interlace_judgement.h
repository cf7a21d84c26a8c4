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
    // Judged interlaced by the first count, then cleared by the two-pass check.
    bool overturned = false;
    // The display was asked for but no comb map could be had for the frame:
    // nothing was counted and the frame is to pass through as it came.
    bool comb_map_unavailable = false;
    // A pass offered to the judgement ran to the end and its result is in
    // work_image, in the mode speculative_rows says; it is the frame's first
    // pass when the frame's passes step that way.
    bool speculative_pass_done = false;
    PassRows speculative_rows = kAdjacentRows;
    int64_t speculative_replaced = 0;
};

// The first median pass of a frame, offered to the judgement so that a
// count can run it in the same sweep: a pass from current_image into
// work_image, progressive for the kernel that runs with the first comb
// count, in the mode `rows` says for the one that runs with the two-pass
// check.
struct FirstPassOffer {
    CountAndPassKernel kernel;
    MedianPassJob job;
};
struct BobPassOffer {
    BobAndPassKernel kernel;
    MedianPassJob job;
    PassRows rows;
};
struct PassOffers {
    const FirstPassOffer* with_count = nullptr;
    const BobPassOffer* with_bob_count = nullptr;
};

// Decides whether the frame in current_image is interlaced and whether the
// judgement display replaces it. May leave a scratch image in work_image;
// with show_judgement set, work_image holds the display. current_image is
// never written. The buffers must already serve the frame's columns; the
// comb map is grown here when the display needs it. With no display to
// draw, the first count runs the progressive pass offered along with it,
// and the two-pass check the pass offered to it; which of them work_image
// holds in the end is in the speculative fields. With passes_follow set the
// caller runs a median pass into work_image whenever no display is shown,
// so the two-pass check counts the bob image without writing it there.
Judgement JudgeInterlace(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings,
                         const FrameBuffers& frame, FrameServices& services, FrameReport* report,
                         const PassOffers& offers = {}, bool passes_follow = false);

// Copies the even rows and fills each odd row with the truncating average of
// the rows around it (the row above twice for a last odd row).
void BuildBobImage(const FrameGeometry& geometry, const Pixel* source, Pixel* target);

// The raw comb count of the bob image of job.source, worked out column by
// column from the frame's lumas without writing the image: job.target is
// not used.
int32_t CountBobImageRaw(const BobCountJob& job);

// CountBobImageRaw of the band's rows of the bob image, in the same plain
// form.
int32_t CountBobImageBand(const CombCountBandJob& job);

// The comb magnitudes of the map as a grey picture, red-tinted when interlaced.
void RenderJudgementDisplay(const FrameGeometry& geometry, const Pixel* comb_map, Pixel* target, bool interlaced);

}  // namespace medianfilter
