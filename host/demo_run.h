#pragma once

#include <cstdint>
#include <string>

#include "host/clip_filter.h"
#include "host/options.h"

namespace medianfilter::host {

struct DemoResult {
    ClipSummary summary;
    int64_t woven_frames = 0;
    int64_t woven_judged_interlaced = 0;
    int64_t progressive_frames = 0;
    int64_t progressive_judged_interlaced = 0;
    int64_t speck_pixels = 0;
    int64_t speck_pixels_removed = 0;  // brought back close to the clean picture
};

// Writes the sample clip into options.demo_directory, filters it with the
// options' settings into output.y4m, stats.csv and snapshots, and measures
// the result against what the clip is known to hold. Throws HostError.
DemoResult MakeAndFilterDemo(const HostOptions& options, bool show_progress);

// The summary printed after the demo.
std::string DemoReport(const HostOptions& options, const DemoResult& result);

// Runs the demo and prints its summary on standard output.
int RunDemo(const HostOptions& options, bool show_progress);

}  // namespace medianfilter::host
