#include "host/parallel_filter.h"

namespace medianfilter::host {

ParallelFilter::ParallelFilter(FrameWindow& window, std::vector<std::unique_ptr<FrameFilterWorker>> workers,
                               KeepResult keep)
    : window_(window), workers_(std::move(workers)), keep_(std::move(keep)) {
    try {
        threads_.emplace_back([this] { ReadFrames(); });
        for (const std::unique_ptr<FrameFilterWorker>& worker : workers_) {
            threads_.emplace_back([this, &worker] { FilterFrames(*worker); });
        }
    } catch (...) {
        Stop();
        throw;
    }
}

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
    frame_filtered_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

int64_t ParallelFilter::InFlightLimit() const {
    return int64_t{kFramesInFlightPerWorker} * static_cast<int64_t>(workers_.size());
}

void ParallelFilter::ReadFrames() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            room_to_read_.wait(lock, [this] { return stopping_ || frames_read_ - frames_handed_ < InFlightLimit(); });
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
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!frame) {
                reading_done_ = true;
                reading_failure_ = failure;
            } else {
                jobs_.push_back(Job{frames_read_++, std::move(*frame)});
            }
        }
        if (!frame) {
            job_or_end_.notify_all();
            frame_filtered_.notify_one();
            return;
        }
        job_or_end_.notify_one();
    }
}

void ParallelFilter::FilterFrames(FrameFilterWorker& worker) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            job_or_end_.wait(lock, [this] { return stopping_ || !jobs_.empty() || reading_done_; });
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
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_.emplace(job.sequence, std::move(outcome));
        }
        frame_filtered_.notify_one();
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

void ParallelFilter::Recycle(FilteredFrame&& written) {
    written.frame = FrameNeighbourhood{};  // the input frames go back to the window's pool now
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(written));
}

std::optional<FilteredFrame> ParallelFilter::Next() {
    Outcome outcome;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        frame_filtered_.wait(lock, [this] {
            return done_.count(frames_handed_) != 0 || (reading_done_ && frames_handed_ == frames_read_);
        });
        const auto found = done_.find(frames_handed_);
        if (found == done_.end()) {
            if (reading_failure_) {
                std::rethrow_exception(reading_failure_);
            }
            return std::nullopt;
        }
        outcome = std::move(found->second);
        done_.erase(found);
        ++frames_handed_;
    }
    room_to_read_.notify_one();
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
    return std::move(outcome.filtered);
}

}  // namespace medianfilter::host
