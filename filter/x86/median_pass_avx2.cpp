/*
 * Points all eight median-pass table entries at the row sweep over sixteen-lane AVX2 vectors.
 */
#include "filter/x86/lanes_avx2.h"
#include "filter/x86/x86_kernels.h"

#include "filter/x86/median_pass_rows.h"

namespace medianfilter::x86 {

void InstallMedianPassAvx2(KernelTable& table) {
    InstallRowMedianPasses<LanesAvx2>(table);
}

}  // namespace medianfilter::x86
