#include "host/parallel_filter.h"

#include <optional>

namespace medianfilter::host {

ParallelFilter::ParallelFilter(FrameWindow& window, std::vector<std::unique_ptr<FrameFilterWorker>> workers,
                               KeepResult keep, WriteFrame write)
    : window_(window), workers_(std::move(workers)), keep_(std::move(keep)), write_(std::move(write)) {}

ParallelFilter::~ParallelFilter() {
    Stop();
}

void ParallelFilter::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    job_or_end_.notify_all();
    room_to_read_.notify_all();
    finished_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
}

int64_t ParallelFilter::InFlightLimit() const {
    return int64_t{kFramesInFlightPerWorker} * static_cast<int64_t>(workers_.size());
}

bool ParallelFilter::Finished() const {
    return writing_failure_ || (reading_done_ && frames_written_ == frames_read_ && !writing_);
}

void ParallelFilter::Run() {
    try {
        threads_.emplace_back([this] { ReadFrames(); });
        for (const std::unique_ptr<FrameFilterWorker>& worker : workers_) {
            threads_.emplace_back([this, &worker] { FilterFrames(*worker); });
        }
    } catch (...) {
        Stop();
        throw;
    }
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return Finished(); });
        failure = writing_failure_ ? writing_failure_ : reading_failure_;
    }
    // Every thread ends before the window is the caller's again.
    Stop();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ParallelFilter::ReadFrames() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            room_to_read_.wait(lock, [this] { return stopping_ || frames_read_ - frames_written_ < InFlightLimit(); });
            if (stopping_) {
                return;
            }
        }
        std::optional<FrameNeighbourhood> frame;
        std::exception_ptr failure;
        try {
            if (window_.Advance()) {
                frame = window_.Neighbourhood();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        bool finished = false;
        bool worker_waiting = false;
        std::shared_ptr<const DecodedFrame> current;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!frame) {
                reading_done_ = true;
                reading_failure_ = failure;
                finished = Finished();
            } else {
                worker_waiting = workers_waiting_ > 0;
                current = frame->current;
                jobs_.push_back(Job{frames_read_++, std::move(*frame)});
            }
        }
        if (!frame) {
            job_or_end_.notify_all();
            if (finished) {
                finished_.notify_one();
            }
            return;
        }
        job_or_end_.notify_one();
        if (!worker_waiting) {
            ReadSamplesAhead(*current);
        }
    }
}

// A job that waits for a busy worker gets its samples from this thread,
// which would otherwise only wait for room; one that a waiting worker takes
// at once is left for that worker to read, so that the reading is spread
// over the workers when they outpace a single reader, and the samples land
// in the cache of the core that decodes them.
void ParallelFilter::ReadSamplesAhead(const DecodedFrame& frame) {
    try {
        static_cast<void>(frame.raw());
    } catch (...) {
        // Left unread: the worker that filters the frame meets the failure
        // again and reports it in the frame's place.
    }
}

void ParallelFilter::FilterFrames(FrameFilterWorker& worker) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++workers_waiting_;
            job_or_end_.wait(lock, [this] { return stopping_ || !jobs_.empty() || reading_done_; });
            --workers_waiting_;
            if (stopping_ || jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Outcome outcome = TakeSpare();
        try {
            worker.Filter(job.frame, keep_ && keep_(job.frame.current->index()), outcome.filtered);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.emplace(job.sequence, std::move(outcome));
        WriteDoneFrames(lock);
    }
}

// Writes, in order, the frames that are done from the next one to write
// on, unless another thread is at it: that thread then finds the frame just
// put into done_ itself, since it looks for the next one under the lock.
void ParallelFilter::WriteDoneFrames(std::unique_lock<std::mutex>& lock) {
    if (writing_) {
        return;
    }
    writing_ = true;
    bool wrote = false;
    for (auto next = done_.find(frames_written_); next != done_.end() && !writing_failure_ && !stopping_;
         next = done_.find(frames_written_)) {
        Outcome outcome = std::move(next->second);
        done_.erase(next);
        lock.unlock();
        std::exception_ptr failure = outcome.failure;
        if (!failure) {
            try {
                write_(outcome.filtered);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The input frames go back to the window's pool now.
        outcome.filtered.frame = FrameNeighbourhood{};
        lock.lock();
        spare_.push_back(std::move(outcome.filtered));
        if (failure) {
            writing_failure_ = failure;
        } else {
            ++frames_written_;
            wrote = true;
        }
    }
    writing_ = false;
    const bool finished = Finished();
    lock.unlock();
    if (wrote) {
        room_to_read_.notify_one();
    }
    if (finished) {
        finished_.notify_one();
    }
}

ParallelFilter::Outcome ParallelFilter::TakeSpare() {
    Outcome outcome;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
        outcome.filtered = std::move(spare_.back());
        spare_.pop_back();
    }
    return outcome;
}

}  // namespace medianfilter::host
