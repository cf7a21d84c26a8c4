// Each kernel of the table on its own under Google Benchmark, at every size
// and level, with the ratio to memcpy of the same frame as counter x_memcpy.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_registration.h"

namespace medianfilter::bench {
namespace {

const bool kRegistered = [] {
    for (const KernelCase& kernel_case : kKernelCases) {
        RegisterForEveryLevel(std::string("kernel/") + kernel_case.name + "/" + ContentName(kernel_case.content),
                              kernel_case.content, [&kernel_case](const BenchClip& clip, CpuLevel level) {
                                  return MakeKernelRun(kernel_case, clip, level);
                              });
    }
    return true;
}();

}  // namespace
}  // namespace medianfilter::bench
