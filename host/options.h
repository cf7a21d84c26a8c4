#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/kernels.h"
#include "filter/settings.h"
#include "host/frame_range.h"
#include "host/interlace_mode.h"

namespace medianfilter::host {

struct SnapshotRequest {
    int32_t frame_index;
    std::string path;
};

struct HostOptions {
    std::string input_path = "-";   // "-" for standard input
    std::string output_path = "-";  // "-" for standard output
    FilterSettings settings = DefaultSettings();
    InterlaceMode interlace = InterlaceMode::kDetect;
    std::string stats_path;   // empty: no statistics; "-" for standard output
    std::vector<SnapshotRequest> snapshots;
    bool no_overwrite = false;  // refuse to replace an existing file
    bool quiet = false;         // no progress, notes or summary
    std::string demo_directory;  // set: make and filter the sample clip there
    // Scale: frames filtered at once (0: one per core the process may use),
    // the highest instruction set of the filter, the frames to filter, and
    // whether to print the input's frame count instead.
    int32_t threads = 0;
    CpuLevel cpu_cap = CpuLevel::kAvx2;
    FrameRange frames;
    bool count_frames = false;
};

struct ParseOutcome {
    bool run = false;      // the options are complete and the program goes on
    int exit_code = 0;     // when not run: the program's exit status
    std::string message;   // when not run: help or the error, to be printed
    HostOptions options;
};

// Options for the sliders and checkboxes come from the filter's settings
// table: --<key> VALUE for a slider, --<key> for a checkbox that is off by
// default and --no-<key> for one that is on. Input and output default to
// standard input and output.
ParseOutcome ParseCommandLine(int argc, const char* const* argv);

}  // namespace medianfilter::host
