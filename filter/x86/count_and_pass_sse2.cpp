// The comb count with the first progressive pass in one sweep, with SSE2
// vectors; this file alone is compiled for that instruction set.
#include "filter/x86/lanes_sse2.h"
#include "filter/x86/x86_kernels.h"

#include "filter/x86/count_and_pass_rows.h"

namespace medianfilter::x86 {

void InstallCountAndPassSse2(KernelTable& table) {
    InstallCountAndPassKernels<LanesSse2>(table);
}

}  // namespace medianfilter::x86
