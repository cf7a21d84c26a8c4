#pragma once

#include <cstdint>

#include "filter/filter_state.h"
#include "filter/pixel.h"

namespace medianfilter {

// Row step between the rows a decision looks at: adjacent rows in a
// progressive frame, rows of the same field in an interlaced one.
inline constexpr int32_t kProgressiveRowStep = 1;
inline constexpr int32_t kFieldRowStep = 2;

struct MedianPassImages {
    const Pixel* source;
    Pixel* target;  // distinct from and not overlapping source
    // Neighbour frames for the temporal gate. The gate runs while
    // check_use_neighbours is on and prev_image is set; a frame whose
    // neighbours do not exist is handed null and filtered without it.
    const Pixel* prev_image;
    const Pixel* next_image;
};

// One pass of the selective median, the plain reference form: it follows the
// definition step by step and every fast path must match it bit for bit.
// Writes every pixel in use of the target and nothing else; a frame with no
// column, no row or more rows than the column buffer is not touched.
// Returns the number of pixels that took another pixel of the window.
int64_t MedianPass(FilterState& state, const int32_t* checkbox_values, const FrameGeometry& geometry,
                   bool interlaced, const MedianPassImages& images);

}  // namespace medianfilter
