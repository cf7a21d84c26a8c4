#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/frame_filter_worker.h"
#include "host/frame_window.h"

namespace medianfilter::host {

// Filters the window's frames on several workers at once and hands them
// back in input order. A reader thread decodes ahead; each worker filters
// whole frames with its own filter. At most kFramesInFlightPerWorker frames
// per worker are between the reader and the caller at any time, which
// bounds the memory whatever the clip's length.
class ParallelFilter {
public:
    static constexpr int32_t kFramesInFlightPerWorker = 2;

    // Whether the caller needs the filter's picture of a frame, not just its samples.
    using KeepResult = std::function<bool(int64_t frame_index)>;

    // Starts the reader and one thread per worker. The window is the reader
    // thread's alone until Next() has returned nullopt.
    ParallelFilter(FrameWindow& window, std::vector<std::unique_ptr<FrameFilterWorker>> workers, KeepResult keep);
    // Stops the threads; a reader blocked on its input finishes that frame first.
    ~ParallelFilter();
    ParallelFilter(const ParallelFilter&) = delete;
    ParallelFilter& operator=(const ParallelFilter&) = delete;

    // The next frame in input order, or nullopt when the window has no more
    // (its pending_error() may then name why). A failure while decoding or
    // filtering a frame is thrown here, in that frame's place.
    std::optional<FilteredFrame> Next();

    // Takes back a frame the caller has written, so that its buffers serve
    // a later frame instead of being allocated (and faulted in) afresh.
    void Recycle(FilteredFrame&& written);

private:
    struct Job {
        int64_t sequence;
        FrameNeighbourhood frame;
    };
    struct Outcome {
        FilteredFrame filtered;
        std::exception_ptr failure;
    };

    void Stop();
    Outcome TakeSpare();
    void ReadFrames();
    void FilterFrames(FrameFilterWorker& worker);
    int64_t InFlightLimit() const;

    FrameWindow& window_;
    std::vector<std::unique_ptr<FrameFilterWorker>> workers_;
    KeepResult keep_;

    std::mutex mutex_;
    // One condition per kind of waiter, so that a change wakes only the
    // threads it concerns: workers wait for a job, the reader for room,
    // the caller for the next frame in order.
    std::condition_variable job_or_end_;
    std::condition_variable room_to_read_;
    std::condition_variable frame_filtered_;
    std::deque<Job> jobs_;
    std::map<int64_t, Outcome> done_;
    std::vector<FilteredFrame> spare_;
    int64_t frames_read_ = 0;
    int64_t frames_handed_ = 0;
    bool reading_done_ = false;
    std::exception_ptr reading_failure_;
    bool stopping_ = false;

    std::vector<std::thread> threads_;
};

}  // namespace medianfilter::host
