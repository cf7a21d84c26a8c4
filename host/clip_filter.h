#pragma once

#include <cstdint>
#include <vector>

#include "host/options.h"

namespace medianfilter::host {

struct ClipSummary {
    int64_t frames = 0;
    std::vector<bool> judged_interlaced;  // per frame
    int64_t pixels_replaced = 0;          // over all frames and passes
};

// Filters the input stream into the output stream with the options given,
// writing statistics and snapshots as asked. Throws HostError for anything
// that stops the run; every frame written before then is whole.
ClipSummary FilterClip(const HostOptions& options, bool show_progress);

}  // namespace medianfilter::host
