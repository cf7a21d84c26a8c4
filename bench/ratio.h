#pragma once

#include <cstdint>
#include <vector>

#include "bench/bench_cases.h"

namespace medianfilter::bench {

// memcpy of one frame of the clip: the yardstick every time is divided by.
class FrameCopy {
public:
    explicit FrameCopy(const BenchClip& clip);
    // Seconds for one copy, the mean of a few back to back.
    double Seconds();

private:
    const std::vector<Pixel>& source_;
    std::vector<Pixel> target_;
};

// Seconds for one timed Run, after an untimed Prepare.
double SecondsPerRun(BenchRun& run);

// For each run, the median over `rounds` of (run time / copy time). Each
// round times every run once, each followed by a copy, so that a burst of
// load on a shared machine falls on all of them alike.
std::vector<double> MedianRatios(const std::vector<BenchRun*>& runs, FrameCopy& copy, int32_t rounds);

}  // namespace medianfilter::bench
