#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "filter/frame_report.h"

namespace medianfilter::host {

// One CSV row per frame from the filter's report. A value that does not
// apply to the frame (a count not taken, a pass not run) is left empty.
class StatsWriter {
public:
    // Throws HostError when the file cannot be created. "-" writes to
    // standard output.
    explicit StatsWriter(const std::string& path);
    ~StatsWriter();
    StatsWriter(const StatsWriter&) = delete;
    StatsWriter& operator=(const StatsWriter&) = delete;

    // Each row is flushed as it is written; throws HostError naming the frame.
    void WriteRow(int64_t frame_index, const FrameReport& report);
    void Close();

private:
    std::string path_;
    bool owned_;
    std::FILE* file_;
};

// The header line and one row, without the newline.
std::string StatsHeader();
std::string StatsRow(int64_t frame_index, const FrameReport& report);

}  // namespace medianfilter::host
