#pragma once

#include <cstdint>

#include "filter/filter_state.h"
#include "filter/pixel.h"

namespace medianfilter {

// Counts comb positions: rows whose second difference is larger than
// comb_level and alternates in sign through a run of five rows. With show
// set, writes each counted magnitude (0 elsewhere) into the y slot of map.
// Plain reference form. The caller makes sure the frame fits the column
// buffers and, with show set, the map.
int32_t CountCombs(FilterState& state, const FrameGeometry& geometry, const Pixel* image, Pixel* map, bool show);

// The same count without the run test: every large second difference counts.
int32_t CountCombsRaw(FilterState& state, const FrameGeometry& geometry, const Pixel* image, Pixel* map,
                      bool show);

}  // namespace medianfilter
