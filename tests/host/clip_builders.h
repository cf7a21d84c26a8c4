#pragma once

#include <cstdint>

#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {

// Frames the filter has nothing to change in: every luma column is a
// straight ramp (no vertical impulse, no comb) from a random start, and the
// colour differences, which the filter never judges by, and the alpha
// plane, which it never sees, are random over the whole sample range.
TestClip SmoothClip(ClipFormat format, int width, int height, int frames, uint32_t seed);

// A flat frame of luma at the given 8-bit level.
void FillLuma(TestClip& clip, int frame, uint32_t level8);

// Appends a flat frame with a block whose rows alternate between dark and
// light, as a moving edge of woven fields does: judged interlaced.
void AddCombedBlockFrame(TestClip& clip);

// Frames with work in them for every part of the filter: flat ground whose
// level drifts from frame to frame, random impulses of which some recur in
// the next frame (kept by the temporal gate), and every third frame combed
// (judged interlaced). 64 by 32, 4:2:0.
TestClip BusyClip(int frames, uint32_t seed);

}  // namespace medianfilter::host::testing
