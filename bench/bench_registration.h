#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "bench/bench_cases.h"

namespace medianfilter::bench {

using RunMaker = std::function<std::unique_ptr<BenchRun>(const BenchClip&, CpuLevel)>;

// Registers name/size/level for every frame size and every level this
// processor runs; each iteration times one run and, untimed for the
// benchmark, one memcpy of the frame, and reports their ratio as x_memcpy.
void RegisterForEveryLevel(const std::string& name, BenchContent content, RunMaker make_run);

}  // namespace medianfilter::bench
