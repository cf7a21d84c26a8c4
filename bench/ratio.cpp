/*
 * Times a benchmark run against a plain memcpy of a frame and reduces the rounds to a median
 * ratio. MedianRatio alternates SecondsPerRun and FrameCopy::Seconds, both reading the same
 * monotonic clock.
 */
#include "bench/ratio.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace medianfilter::bench {
namespace {

constexpr int32_t kCopiesPerSample = 4;

// Keeps the compiler from dropping or moving the copy.
void Touch(void* memory) {
    // The empty assembly emits no instruction, but the memory clobber makes the compiler assume
    // that everything reachable from the pointer is read and changed here.
    asm volatile("" : : "r"(memory) : "memory");
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The source is kept by reference, so the clip must outlive this object.
FrameCopy::FrameCopy(const BenchClip& clip) : source_(clip.current), target_(clip.current.size()) {}

double FrameCopy::Seconds() {
    const double start = Now();
    for (int32_t i = 0; i < kCopiesPerSample; ++i) {
        std::memcpy(target_.data(), source_.data(), source_.size() * sizeof(Pixel));
        Touch(target_.data());
    }
    return (Now() - start) / kCopiesPerSample;
}

double SecondsPerRun(BenchRun& run) {
    run.Prepare();
    const double start = Now();
    run.Run();
    Touch(&run);
    return Now() - start;
}

double MedianRatio(BenchRun& run, FrameCopy& copy, int32_t rounds) {
    std::vector<double> ratios;
    SecondsPerRun(run);  // warm the caches and the buffers
    for (int32_t round = 0; round < rounds; ++round) {
        const double run_seconds = SecondsPerRun(run);
        // A run may cover several frames, so its time is first brought down to one frame.
        ratios.push_back(run_seconds / run.FramesPerRun() / copy.Seconds());
    }
    std::sort(ratios.begin(), ratios.end());
    // Needs rounds of at least 1. With 15 rounds this is index 7, the eighth smallest; an even
    // number takes the larger of the middle two.
    return ratios[ratios.size() / 2];
}

}  // namespace medianfilter::bench
