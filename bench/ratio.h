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

// The median over `rounds` of (run time / copy time), each round timing one
// run and then one copy, so that both see the same machine. The rounds of
// one run follow each other, so its buffers stay as warm as they would be
// frame after frame.
double MedianRatio(BenchRun& run, FrameCopy& copy, int32_t rounds);

}  // namespace medianfilter::bench
