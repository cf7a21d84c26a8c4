#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace medianfilter::host {

// Progress on standard error, redrawn on one line a few times a second.
class ProgressReporter {
public:
    // A disabled reporter prints nothing.
    ProgressReporter(bool enabled, std::optional<int64_t> total_frames);

    void FrameDone(int64_t frames_done);
    // Draws the final state and ends the line.
    void Finish(int64_t frames_done);

private:
    void Draw(int64_t frames_done);

    bool enabled_;
    std::optional<int64_t> total_frames_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_drawn_;
    bool drawn_ = false;
};

// "120/300 frames  45.2 fps  0:04 left"; without a total, no total and no
// time left.
std::string FormatProgress(int64_t frames_done, std::optional<int64_t> total_frames, double elapsed_seconds);

}  // namespace medianfilter::host
