// Speed of the filter's kernels on a PAL-sized frame, given as a ratio to a
// memcpy of the same frame measured in the same run: absolute times on a
// shared machine say little.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "filter/comb_detector.h"
#include "filter/frame_sequence.h"
#include "filter/median_pass.h"

namespace medianfilter {
namespace {

constexpr int32_t kWidth = 720;
constexpr int32_t kHeight = 576;
constexpr int32_t kImpulseEvery = 97;  // one speck in about a hundred pixels
constexpr int kMemcpyRepeats = 32;

// A textured frame with one bright speck every 97 pixels, counted across row ends. As 720 is no
// multiple of 97, the specks do not line up in columns: row 0 has one at column 0, row 1 its first
// at column 56.
struct BenchFrame {
    FrameGeometry geometry{kWidth, kHeight, kWidth};
    std::vector<Pixel> source;
    std::vector<Pixel> target;

    // The target takes its size from the source, so source must stay declared before it.
    BenchFrame() : source(static_cast<size_t>(kWidth) * kHeight), target(source.size()) {
        std::mt19937 generator(1);
        std::uniform_int_distribution<int32_t> texture(1000, 1400);
        for (size_t i = 0; i < source.size(); ++i) {
            const int16_t luma = static_cast<int16_t>(i % kImpulseEvery == 0 ? 3500 : texture(generator));
            source[i] = Pixel{luma, 0, 0};
        }
    }
};

// Averages 32 copies, as one alone is short for the clock. The vector is filled on construction,
// so its memory has been written before timing starts, and the two benchmark calls keep the
// compiler from dropping the copies.
double SecondsPerMemcpy(const BenchFrame& frame) {
    std::vector<Pixel> copy(frame.source.size());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMemcpyRepeats; ++i) {
        std::memcpy(copy.data(), frame.source.data(), frame.source.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kMemcpyRepeats;
}

// Keeps its own clock around the kernel, because the counter needs the kernel's time by itself.
// The memcpy is measured in the same iteration with the benchmark's timer paused, so a change in
// machine load tends to touch both sums. A result of 5 means the kernel takes as long as five
// copies.
template <typename Kernel>
void RunAgainstMemcpy(benchmark::State& bench, const BenchFrame& frame, Kernel&& kernel) {
    double kernel_seconds = 0;
    double memcpy_seconds = 0;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        kernel();
        benchmark::ClobberMemory();
        kernel_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.PauseTiming();
        memcpy_seconds += SecondsPerMemcpy(frame);
        bench.ResumeTiming();
    }
    bench.counters["x_memcpy"] = kernel_seconds / memcpy_seconds;
}

// The filter's state and buffers for one benchmark, fixed at the scalar level. The jobs read their
// thresholds and buffers from here, so it must be built before them and outlive them.
struct BenchState {
    FilterState state{};
    WorkBuffers buffers{};
    FilterSettings settings = DefaultSettings();
    explicit BenchState(const FrameGeometry& geometry) {
        ChooseKernels(state, CpuLevel::kScalar);
        ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
        Ensure(buffers, geometry, CombMapNeed::kNeeded);
    }
    ~BenchState() { Release(buffers); }
};

void MedianPassCross(benchmark::State& bench) {
    BenchFrame frame;
    BenchState filter(frame.geometry);
    const MedianPassJob job{frame.source.data(), frame.target.data(),       nullptr, nullptr, frame.geometry,
                            filter.state.median_threshold, filter.state.temporal_threshold, &filter.buffers};
    // The argument positions follow the names given at registration: first the window, then the
    // field rows.
    const MedianPassMode mode{bench.range(0) == 1, bench.range(1) == 1, false};
    RunAgainstMemcpy(bench, frame, [&] { benchmark::DoNotOptimize(MedianPass(job, mode)); });
}
BENCHMARK(MedianPassCross)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"3x3", "field"});

void CombCount(benchmark::State& bench) {
    BenchFrame frame;
    BenchState filter(frame.geometry);
    // A null map pointer selects counting without the map.
    const CombCountJob job{frame.source.data(), frame.geometry, filter.state.comb_level, &filter.buffers,
                           bench.range(0) == 1 ? filter.buffers.comb_map : nullptr};
    RunAgainstMemcpy(bench, frame, [&] { benchmark::DoNotOptimize(CountCombs(job)); });
}
BENCHMARK(CombCount)->Arg(0)->Arg(1)->ArgName("show");

}  // namespace
}  // namespace medianfilter

BENCHMARK_MAIN();
