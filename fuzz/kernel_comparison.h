#pragma once

#include "filter/filter_state.h"
#include "fuzz/host_frame.h"

namespace medianfilter::fuzz {

// Runs every kernel of `candidate` that differs from the reference table on
// the frame, in every mode, next to the reference kernel, and stops the run
// unless both give the same result bit for bit: the same targets, maps and
// counts. A frame that has no pixel, or whose rows overlap, is left out.
void CompareKernels(const KernelTable& reference, const KernelTable& candidate, const FilterState& parameters,
                    const HostFrame& host);

}  // namespace medianfilter::fuzz
