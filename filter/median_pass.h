#pragma once

#include <cstdint>

#include "filter/kernels.h"
#include "filter/pixel.h"

namespace medianfilter {

// Row step between the rows a decision looks at: adjacent rows in a
// progressive frame, rows of the same field in an interlaced one.
inline constexpr int32_t kProgressiveRowStep = 1;
inline constexpr int32_t kFieldRowStep = 2;

// The options of one pass, resolved once from the settings.
struct MedianPassMode {
    bool window_3x3;
    bool field;          // row step 2 instead of 1
    bool temporal_gate;  // the job's prev_image and next_image are set
};

// One pass of the selective median, the plain reference form: it follows the
// definition step by step, column by column, and every fast path must match
// it bit for bit. Writes every pixel in use of the target and nothing else; a
// frame with no column or no row is not touched. The job's buffers must hold
// a column of the frame. Returns the number of pixels that took another
// pixel of the window.
int64_t MedianPass(const MedianPassJob& job, const MedianPassMode& mode);

// The same pass over one band of the frame, in the same plain form; the
// mode's gate is not used. Writes the band's target rows and no other.
int64_t MedianPassBand(const MedianPassBandJob& job, const MedianPassMode& mode);

}  // namespace medianfilter
