#pragma once

#include "filter/filter_state.h"
#include "fuzz/host_frame.h"

namespace medianfilter::fuzz {

// Runs the kernels of `candidate` that differ from the reference table on
// the frame next to the reference kernels, and stops the run unless both
// give the same result bit for bit: the same targets, maps and counts. Of
// the median passes, the variant the frame's plan names is compared (the
// frame as a whole goes through the one its settings choose). A frame that
// has no pixel, or whose rows overlap, is left out.
void CompareKernels(const KernelTable& reference, const KernelTable& candidate, const FilterState& parameters,
                    const HostFrame& host);

}  // namespace medianfilter::fuzz
