// The comb counts and the bob image with SSE2 vectors; this file alone is
// compiled for that instruction set.
#include "filter/x86/lanes_sse2.h"
#include "filter/x86/comb_count_body.h"
#include "filter/x86/x86_kernels.h"

namespace medianfilter::x86 {

void InstallCombCountSse2(KernelTable& table) {
    InstallCombCountKernels<LanesSse2>(table);
}

}  // namespace medianfilter::x86
