#pragma once

#include <vector>

#include "filter/pixel.h"
#include "fuzz/fuzz_input.h"

namespace medianfilter::fuzz {

// Fills the pixels in use of a host image. Small images are drawn pixel by
// pixel from the input; large ones, and some small ones, follow a pattern
// drawn from it: a ramp with combing on odd rows, noise and impulses, so
// that a few input bytes make a big frame worth filtering.
void FillImage(FuzzInput& input, const FrameGeometry& geometry, std::vector<Pixel>& image);

}  // namespace medianfilter::fuzz
