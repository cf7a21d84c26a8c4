#pragma once

#include "filter/kernels.h"
#include "wintest/check_log.h"

namespace wintest {

// The band counts of one level, as this 32-bit program builds them, against
// the scalar whole-frame counts: the level's own kernels, and summed over
// the bands that cover a frame, the frame's counts, each band worked from a
// buffer that holds only its rows and its halo's and ends where readable
// memory ends.
void CheckBandCounts(medianfilter::CpuLevel level, CheckLog& log);

}  // namespace wintest
