/*
 * Turns one named measurement into a benchmark for each frame size and available processor level.
 * The registered function builds its clip and its run only when the benchmark executes, then
 * alternates an untimed preparation and memcpy with the timed run.
 */
#include "bench/bench_registration.h"

#include "bench/ratio.h"

namespace medianfilter::bench {
namespace {

void MeasureAgainstMemcpy(benchmark::State& state, BenchContent content, FrameSize size, CpuLevel level,
                          const RunMaker& make_run) {
    const BenchClip clip = MakeBenchClip(content, size.width, size.height);
    // The run may keep a reference to the clip; declared after it, the run is destroyed first.
    const std::unique_ptr<BenchRun> run = make_run(clip, level);
    FrameCopy copy(clip);
    double run_seconds = 0;
    double copy_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run->Prepare();
        copy_seconds += copy.Seconds();
        state.ResumeTiming();
        const double seconds = SecondsPerRun(*run);
        run_seconds += seconds;
    }
    // Both sums cover the same iterations, so the count cancels. A run of three frames is divided
    // by 3 to compare one frame with one copy.
    state.counters["x_memcpy"] = run_seconds / run->FramesPerRun() / copy_seconds;
}

}  // namespace

void RegisterForEveryLevel(const std::string& name, BenchContent content, RunMaker make_run) {
    for (const FrameSize& size : kFrameSizes) {
        for (const CpuLevel level : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
            if (!LevelAvailable(level)) {
                continue;
            }
            const std::string full_name = name + "/" + std::to_string(size.width) + "x" +
                                          std::to_string(size.height) + "/" + CpuLevelName(level);
            // The function runs after this one has returned, so it captures copies.
            benchmark::RegisterBenchmark(full_name.c_str(),
                                         [content, size, level, make_run](benchmark::State& state) {
                                             MeasureAgainstMemcpy(state, content, size, level, make_run);
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace medianfilter::bench
