#pragma once

#include <cstdint>

#include "filter/settings.h"
#include "fuzz/host_frame.h"
#include "fuzz/level_run.h"

namespace medianfilter::fuzz {

// Filters the frame again band by band, in bands of band_rows rows, where
// its settings allow that, and requires the result and the report that the
// whole frame gave.
void CheckBandedLikeWhole(LevelInstance& instance, const HostFrame& host, const FilterSettings& settings,
                          const FrameOutcome& whole, int32_t band_rows);

}  // namespace medianfilter::fuzz
