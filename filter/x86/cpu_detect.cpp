#include "filter/x86/x86_kernels.h"

namespace medianfilter::x86 {

CpuLevel DetectCpuLevel() {
    // The compiler's own probe also checks that the operating system saves
    // the wide registers before it reports AVX2.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return CpuLevel::kAvx2;
    }
    if (__builtin_cpu_supports("sse2")) {
        return CpuLevel::kSse2;
    }
    return CpuLevel::kScalar;
}

}  // namespace medianfilter::x86
