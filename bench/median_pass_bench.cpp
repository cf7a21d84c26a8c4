// Speed of every median-pass kernel at every level this processor runs, as
// the median ratio to a memcpy of the same frame timed right after each
// run: absolute times on a shared machine say little.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter/filter_state.h"
#include "filter/kernels.h"
#include "filter/settings.h"
#include "filter/work_buffers.h"

namespace medianfilter {
namespace {

constexpr int32_t kSdWidth = 720;
constexpr int32_t kSdHeight = 480;
constexpr int32_t kHdWidth = 1920;
constexpr int32_t kHdHeight = 1080;
// One pixel in two hundred on average: 0.005 of a 720x480 frame is about 1728 impulses.
constexpr double kImpulseShare = 0.005;
constexpr int32_t kNoiseAmplitude = 6;
// Far above the noise of at most 6 and the fine detail of at most 90, so an impulse stands out
// from its surroundings.
constexpr int32_t kImpulseHeight = 1500;

enum class Material { kPicture, kNoise };

// A smooth picture with fine detail, a little noise and about one vertical
// impulse in two hundred pixels; or pure noise over the whole luma range,
// where most pixels become candidates. `shift` moves the picture by columns,
// for neighbour frames.
std::vector<Pixel> MakeFrame(const FrameGeometry& geometry, Material material, uint32_t seed, int32_t shift) {
    std::vector<Pixel> frame(static_cast<size_t>(geometry.stride) * static_cast<size_t>(geometry.height));
    // A fixed seed gives the same frame on each call within one build, so the levels are timed on
    // identical input.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> noise(-kNoiseAmplitude, kNoiseAmplitude);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    std::bernoulli_distribution impulse(kImpulseShare);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            Pixel& pixel = frame[static_cast<size_t>(y) * static_cast<size_t>(geometry.stride) + static_cast<size_t>(x)];
            if (material == Material::kNoise) {
                // Noise ignores the shift: neighbour frames differ by their seed alone and have no
                // motion in common.
                pixel = Pixel{static_cast<int16_t>(any(random)), static_cast<int16_t>(any(random)), 0};
                continue;
            }
            // The shift is added to the column before scaling, so a shift of 1 shows at column x
            // what the unshifted picture has at x + 1. The random noise and the impulses do not
            // move along with it.
            const double u = (x + shift) / static_cast<double>(geometry.width);
            const double v = y / static_cast<double>(geometry.height);
            const double smooth = 2400 + 1200 * std::sin(3.1 * u + 1.7 * v) * std::cos(2.3 * v);
            const double detail = 90 * std::sin(0.9 * (x + shift)) * std::sin(0.7 * y);
            // The picture stays within int16_t: the extremes are 2400 - 1200 - 90 - 6 - 1500 =
            // -396 and 2400 + 1200 + 90 + 6 + 1500 = 5196, so the narrowing below loses nothing.
            int32_t luma = static_cast<int32_t>(smooth + detail) + noise(random);
            if (impulse(random)) {
                // Even columns get bright impulses and odd columns dark ones, so both directions
                // are exercised.
                luma += (x % 2 == 0) ? kImpulseHeight : -kImpulseHeight;
            }
            pixel = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(128 * std::sin(u * 5)),
                          static_cast<int16_t>(96 * std::cos(v * 4))};
        }
    }
    return frame;
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

struct KernelCase {
    MedianWindow window;
    PassRows rows;
    TemporalGate gate;
    Material material;
};

// Times one kernel on one geometry and reports its own time as the benchmark time, with the ratios
// to memcpy as counters. The setup, from the frames to the buffers, is finished before the timed
// loop starts.
void MedianPassAgainstMemcpy(benchmark::State& bench, CpuLevel level, FrameGeometry geometry, KernelCase kernel_case) {
    // Relies on the CpuLevel values rising with capability. The check comes before the kernel is
    // fetched and called, since instructions the processor lacks would stop the program.
    if (static_cast<int32_t>(DetectCpuLevel()) < static_cast<int32_t>(level)) {
        bench.SkipWithError("this processor lacks the level");
        return;
    }
    const KernelTable table = SelectKernels(level);
    const MedianPassKernel kernel = table.median_pass[kernel_case.window][kernel_case.rows][kernel_case.gate];
    FilterSettings settings = DefaultSettings();
    // The checkbox has to agree with the window of the kernel, because the temporal threshold
    // derived below depends on it.
    settings.checkbox_values[kCheckWindow3x3] = kernel_case.window == kSquareWindow ? kCheckboxOn : kCheckboxOff;
    FilterState state{};
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    // Different seeds give the three frames independent noise, and the shifts of -1 and 1 move the
    // picture one column per frame.
    const std::vector<Pixel> source = MakeFrame(geometry, kernel_case.material, 1, 0);
    const std::vector<Pixel> prev = MakeFrame(geometry, kernel_case.material, 2, -1);
    const std::vector<Pixel> next = MakeFrame(geometry, kernel_case.material, 3, 1);
    std::vector<Pixel> target(source.size());
    std::vector<Pixel> copy(source.size());
    WorkBuffers buffers{};
    Ensure(buffers, geometry);
    const bool gated = kernel_case.gate == kWithGate;
    const MedianPassJob job{source.data(),          target.data(),    gated ? prev.data() : nullptr,
                            gated ? next.data() : nullptr, geometry, state.median_threshold,
                            state.temporal_threshold, &buffers};
    std::vector<double> ratios;
    // Starting values in seconds, larger than any real run, so the first iteration replaces them.
    double fastest_kernel = 1e9;
    double fastest_memcpy = 1e9;
    // This untimed call supplies the counter and also warms the caches and work buffers before the
    // first timed iteration.
    bench.counters["replaced"] = static_cast<double>(kernel(job));
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(kernel(job));
        // Makes the compiler treat the target as read, so its stores are finished before the clock
        // is read again.
        benchmark::ClobberMemory();
        const auto between = std::chrono::steady_clock::now();
        // The copy follows its kernel run directly, so a slow spell of the machine tends to hit
        // both and largely cancels in the ratio.
        std::memcpy(copy.data(), source.data(), source.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        // Only the kernel's part is reported; the copy would otherwise count as benchmark time.
        // This goes with UseManualTime at registration.
        bench.SetIterationTime(Seconds(between - start));
        ratios.push_back(Seconds(between - start) / Seconds(end - between));
        fastest_kernel = std::min(fastest_kernel, Seconds(between - start));
        fastest_memcpy = std::min(fastest_memcpy, Seconds(end - between));
    }
    // Puts the middle element in its place without a full sort. Five ratios give index 2, the
    // third smallest; four also give index 2, the larger of the middle two. At least one iteration
    // must have run.
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    bench.counters["x_memcpy"] = ratios[ratios.size() / 2];
    // The fastest runs of each, for a machine shared with other work.
    bench.counters["x_memcpy_best"] = fastest_kernel / fastest_memcpy;
    Release(buffers);
}

struct NamedCase {
    const char* name;
    KernelCase kernel_case;
};

constexpr NamedCase kCases[] = {
    {"cross", {kCrossWindow, kAdjacentRows, kNoGate, Material::kPicture}},
    {"3x3", {kSquareWindow, kAdjacentRows, kNoGate, Material::kPicture}},
    {"cross_field", {kCrossWindow, kFieldRows, kNoGate, Material::kPicture}},
    {"3x3_field", {kSquareWindow, kFieldRows, kNoGate, Material::kPicture}},
    {"cross_gated", {kCrossWindow, kAdjacentRows, kWithGate, Material::kPicture}},
    {"3x3_field_gated", {kSquareWindow, kFieldRows, kWithGate, Material::kPicture}},
    {"cross_noise", {kCrossWindow, kAdjacentRows, kNoGate, Material::kNoise}},
    {"3x3_noise", {kSquareWindow, kAdjacentRows, kNoGate, Material::kNoise}},
};

// Registers 2 sizes x 8 cases x 3 levels = 48 benchmarks. Levels the processor lacks are
// registered too and report themselves as skipped when run.
void RegisterAll() {
    // The stride equals the width, so the memcpy moves picture pixels and no padding.
    const FrameGeometry sizes[] = {{kSdWidth, kSdHeight, kSdWidth}, {kHdWidth, kHdHeight, kHdWidth}};
    for (const FrameGeometry& geometry : sizes) {
        for (const NamedCase& named : kCases) {
            for (CpuLevel level : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
                const std::string name = std::string("MedianPass/") + named.name + "/" +
                                         std::to_string(geometry.width) + "x" + std::to_string(geometry.height) +
                                         "/" + CpuLevelName(level);
                benchmark::RegisterBenchmark(name.c_str(), MedianPassAgainstMemcpy, level, geometry, named.kernel_case)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

}  // namespace
}  // namespace medianfilter

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Has to come before RunSpecifiedBenchmarks, which runs what is registered by then, and after
    // Initialize, which takes the library's flags out of the arguments.
    medianfilter::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
