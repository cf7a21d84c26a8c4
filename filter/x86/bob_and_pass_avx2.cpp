// The two-pass check with the field-mode pass in one sweep, with AVX2
// vectors; this file alone is compiled for that instruction set.
#include "filter/x86/lanes_avx2.h"
#include "filter/x86/x86_kernels.h"

#include "filter/x86/bob_and_pass_rows.h"

namespace medianfilter::x86 {

void InstallBobAndPassAvx2(KernelTable& table) {
    InstallBobAndPassKernels<LanesAvx2>(table);
}

}  // namespace medianfilter::x86
