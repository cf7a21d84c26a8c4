/*
 * Instantiates the row median pass template on SSE2 lanes to fill the caller's kernel table.
 */
#include "filter/x86/lanes_sse2.h"
#include "filter/x86/x86_kernels.h"

#include "filter/x86/median_pass_rows.h"

namespace medianfilter::x86 {

void InstallMedianPassSse2(KernelTable& table) {
    InstallRowMedianPasses<LanesSse2>(table);
}

}  // namespace medianfilter::x86
