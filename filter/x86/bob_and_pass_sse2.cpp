// The two-pass check with the field-mode pass in one sweep, with SSE2
// vectors; this file alone is compiled for that instruction set.
#include "filter/x86/lanes_sse2.h"
#include "filter/x86/x86_kernels.h"

#include "filter/x86/bob_and_pass_rows.h"

namespace medianfilter::x86 {

void InstallBobAndPassSse2(KernelTable& table) {
    InstallBobAndPassKernels<LanesSse2>(table);
}

}  // namespace medianfilter::x86
