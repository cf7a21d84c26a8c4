#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "filter/frame_report.h"

namespace medianfilter::host {

// What a run did, frame by frame, as a user checks it afterwards.
struct RunFigures {
    int64_t frames_read = 0;
    int64_t frames_written = 0;
    int64_t judged_interlaced = 0;
    int64_t judged_progressive = 0;
    int64_t not_judged = 0;
    int64_t overturned = 0;  // first count said interlaced, the two-pass check said not
    int64_t field_mode = 0;
    int64_t display_shown = 0;
    int32_t most_passes = 0;
    std::array<int64_t, FrameReport::kMaxReportedPasses> replaced_per_pass{};
};

// Adds one written frame's report to the figures.
void CountFrame(RunFigures& figures, const FrameReport& report);

// The summary printed at the end of a run, one fact per line, each line
// starting with the program's name.
std::string SummaryText(const RunFigures& figures, double elapsed_seconds);

// The figures of one run and its clock, started when it is made.
class RunSummary {
public:
    RunSummary() : start_(std::chrono::steady_clock::now()) {}

    void FrameWritten(const FrameReport& report) { CountFrame(figures_, report); }
    void SetFramesRead(int64_t frames) { figures_.frames_read = frames; }
    const RunFigures& figures() const { return figures_; }
    std::string Text() const;

private:
    std::chrono::steady_clock::time_point start_;
    RunFigures figures_;
};

}  // namespace medianfilter::host
