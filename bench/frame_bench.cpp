// The whole per-frame entry point under Google Benchmark, every frame case
// at every size and level, with the ratio to memcpy of the same frame
// measured in the same run as counter x_memcpy.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_registration.h"

namespace medianfilter::bench {
namespace {

const bool kRegistered = [] {
    for (const FrameCase& frame_case : kFrameCases) {
        RegisterForEveryLevel(std::string("frame/") + frame_case.name + "/" + ContentName(frame_case.content),
                              frame_case.content, [&frame_case](const BenchClip& clip, CpuLevel level) {
                                  return MakeFrameRun(frame_case, clip, level);
                              });
    }
    return true;
}();

}  // namespace
}  // namespace medianfilter::bench
