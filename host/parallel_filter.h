#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/frame_filter_worker.h"
#include "host/frame_window.h"

namespace medianfilter::host {

// Filters the window's frames on several workers at once and writes them
// in input order. A reader thread decodes ahead; each worker filters whole
// frames with its own filter, and the worker that finishes the frame next
// in order writes it, and the ones after it that are done, so that no
// thread has to be woken for the writing. At most kFramesInFlightPerWorker
// frames per worker are between the reader and the writing at any time,
// which bounds the memory whatever the clip's length.
class ParallelFilter {
public:
    static constexpr int32_t kFramesInFlightPerWorker = 2;

    // Whether the writing needs the filter's picture of a frame, not just its samples.
    using KeepResult = std::function<bool(int64_t frame_index)>;
    // Writes one filtered frame; called for every frame in input order, one
    // call at a time, from whichever thread. What it throws ends the run.
    using WriteFrame = std::function<void(FilteredFrame& filtered)>;

    ParallelFilter(FrameWindow& window, std::vector<std::unique_ptr<FrameFilterWorker>> workers, KeepResult keep,
                   WriteFrame write);
    ~ParallelFilter();
    ParallelFilter(const ParallelFilter&) = delete;
    ParallelFilter& operator=(const ParallelFilter&) = delete;

    // Starts the reader and one thread per worker and returns once every
    // frame of the window is written, or throws what stopped the writing:
    // a failure while decoding or filtering a frame, thrown in that frame's
    // place after every frame before it is written, or what the writing
    // threw. The window is the reader thread's alone while this runs; once
    // it returns, its pending_error() may name why the input ended.
    void Run();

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
    static void ReadSamplesAhead(const DecodedFrame& frame);
    void FilterFrames(FrameFilterWorker& worker);
    void WriteDoneFrames(std::unique_lock<std::mutex>& lock);
    bool Finished() const;
    int64_t InFlightLimit() const;

    FrameWindow& window_;
    std::vector<std::unique_ptr<FrameFilterWorker>> workers_;
    KeepResult keep_;
    WriteFrame write_;

    std::mutex mutex_;
    // One condition per kind of waiter, so that a change wakes only the
    // threads it concerns: workers wait for a job, the reader for room,
    // Run() for the end.
    std::condition_variable job_or_end_;
    std::condition_variable room_to_read_;
    std::condition_variable finished_;
    std::deque<Job> jobs_;
    std::map<int64_t, Outcome> done_;
    std::vector<FilteredFrame> spare_;
    int32_t workers_waiting_ = 0;  // for a job
    int64_t frames_read_ = 0;
    int64_t frames_written_ = 0;
    bool reading_done_ = false;
    bool writing_ = false;  // a thread is in WriteDoneFrames' writing
    std::exception_ptr reading_failure_;
    std::exception_ptr writing_failure_;  // what stopped the writing
    bool stopping_ = false;

    std::vector<std::thread> threads_;
};

}  // namespace medianfilter::host
