#pragma once

#include <cstdint>

#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {

// Frames the filter has nothing to change in: every luma column is a
// straight ramp (no vertical impulse, no comb) from a random start, and the
// colour differences, which the filter never judges by, are random over
// the whole sample range.
TestClip SmoothClip(ClipFormat format, int width, int height, int frames, uint32_t seed);

// A flat frame of luma at the given 8-bit level.
void FillLuma(TestClip& clip, int frame, uint32_t level8);

}  // namespace medianfilter::host::testing
