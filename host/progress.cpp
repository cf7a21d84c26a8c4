/*
 * Builds the text of a run's progress and keeps it current on one line of standard error.
 * FrameDone and Finish both go through Draw, which times the run from construction and takes its
 * text from FormatProgress. FrameDone skips calls that come too soon after the last drawing, while
 * Finish draws regardless and then ends the line, so it belongs after the last FrameDone.
 */
#include "host/progress.h"

#include <cstdio>

namespace medianfilter::host {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int64_t kSecondsPerMinute = 60;
constexpr std::size_t kLineBytes = 96;

// Minutes are not folded into hours: 65 gives "1:05" and 3700 gives "61:40".
std::string FormatDuration(int64_t seconds) {
    char text[kLineBytes];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / kSecondsPerMinute),
                  static_cast<long long>(seconds % kSecondsPerMinute));
    return text;
}

}  // namespace

std::string FormatProgress(int64_t frames_done, std::optional<int64_t> total_frames, double elapsed_seconds) {
    std::string line = std::to_string(frames_done);
    // A total below the count already done is treated as unknown, so the time left cannot go
    // negative.
    const bool total_known = total_frames.has_value() && *total_frames >= frames_done;
    if (total_known) {
        line += "/" + std::to_string(*total_frames);
    }
    line += " frames";
    // Without elapsed time the rate has no divisor, and a rate of 0 could not divide the frames
    // left.
    if (elapsed_seconds <= 0.0 || frames_done == 0) {
        return line;
    }
    const double rate = static_cast<double>(frames_done) / elapsed_seconds;
    char text[kLineBytes];
    std::snprintf(text, sizeof text, "  %.1f fps", rate);
    line += text;
    if (total_known) {
        // Adding 0.5 before the cast rounds to nearest: 180 frames at 45.2 fps is 3.98 s, shown as
        // 0:04.
        const auto seconds_left = static_cast<int64_t>(static_cast<double>(*total_frames - frames_done) / rate + 0.5);
        line += "  " + FormatDuration(seconds_left) + " left";
    }
    return line;
}

ProgressReporter::ProgressReporter(bool enabled, std::optional<int64_t> total_frames)
    : enabled_(enabled), total_frames_(total_frames), start_(std::chrono::steady_clock::now()), last_drawn_(start_) {}

void ProgressReporter::FrameDone(int64_t frames_done) {
    if (!enabled_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once, because last_drawn_ starts at construction and says nothing of
    // a drawing.
    if (drawn_ && now - last_drawn_ < kRedrawInterval) {
        return;
    }
    last_drawn_ = now;
    Draw(frames_done);
}

void ProgressReporter::Finish(int64_t frames_done) {
    if (!enabled_) {
        return;
    }
    Draw(frames_done);
    std::fputc('\n', stderr);
}

void ProgressReporter::Draw(int64_t frames_done) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    // Trailing blanks wipe what a longer previous line left.
    std::fprintf(stderr, "\r%s    ", FormatProgress(frames_done, total_frames_, elapsed.count()).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace medianfilter::host
