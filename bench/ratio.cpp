#include "bench/ratio.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace medianfilter::bench {
namespace {

constexpr int32_t kCopiesPerSample = 4;

// Keeps the compiler from dropping or moving the copy.
void Touch(void* memory) {
    asm volatile("" : : "r"(memory) : "memory");
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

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

std::vector<double> MedianRatios(const std::vector<BenchRun*>& runs, FrameCopy& copy, int32_t rounds) {
    std::vector<std::vector<double>> ratios(runs.size());
    for (BenchRun* run : runs) {
        SecondsPerRun(*run);  // warm the caches and the buffers
    }
    for (int32_t round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < runs.size(); ++i) {
            const double run_seconds = SecondsPerRun(*runs[i]);
            ratios[i].push_back(run_seconds / copy.Seconds());
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& samples : ratios) {
        std::sort(samples.begin(), samples.end());
        medians.push_back(samples[samples.size() / 2]);
    }
    return medians;
}

}  // namespace medianfilter::bench
