#include "filter/x86/x86_kernels.h"

namespace medianfilter::x86 {

void InstallMedianPassAvx2(KernelTable& /*table*/) {
    // No kernels of this instruction set yet: the table keeps what it holds.
}

}  // namespace medianfilter::x86
