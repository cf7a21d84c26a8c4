#pragma once

#include <cstdint>

#include "filter/settings.h"

namespace medianfilter {

// What happened to one frame, for hosts that keep statistics. Filling it in
// changes nothing in the result.
struct FrameReport {
    static constexpr int32_t kMaxReportedPasses = kSliders[kSliderPasses].maximum;

    bool judged = false;           // the interlace judgement ran
    int32_t comb_count = 0;        // first count, valid when judged
    bool bob_checked = false;      // the two-pass check ran
    int32_t bob_count = 0;         // valid when bob_checked
    bool interlaced = false;       // final judgement
    bool field_mode = false;       // the passes step by field (or would, where none ran)
    bool display_shown = false;    // the judgement display replaced the picture
    bool passed_through = false;   // the frame was beyond the buffers and left as it came
    int32_t passes_run = 0;
    int64_t replaced[kMaxReportedPasses] = {};  // pixels replaced by each of the first passes
};

}  // namespace medianfilter
