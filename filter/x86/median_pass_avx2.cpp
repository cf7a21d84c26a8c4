#include <immintrin.h>

#include "filter/x86/x86_kernels.h"

namespace medianfilter::x86 {
namespace {

struct Avx2Ops {
    using Vector = __m256i;
    static constexpr int32_t kLanes = 16;

    static Vector Load(const int16_t* from) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)); }
    static void Store(int16_t* to, Vector value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value); }
    static Vector LoadAligned(const int16_t* from) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(from));
    }
    static void StoreAligned(int16_t* to, Vector value) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(to), value);
    }
    static Vector Splat(int16_t value) { return _mm256_set1_epi16(value); }
    static Vector Zero() { return _mm256_setzero_si256(); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector Max(Vector a, Vector b) { return _mm256_max_epi16(a, b); }
    static Vector Min(Vector a, Vector b) { return _mm256_min_epi16(a, b); }
    static Vector SubSaturateUnsigned(Vector a, Vector b) { return _mm256_subs_epu16(a, b); }
    static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi16(a, b); }
    static Vector Greater(Vector a, Vector b) { return _mm256_cmpgt_epi16(a, b); }
    static uint32_t ByteMask(Vector value) { return static_cast<uint32_t>(_mm256_movemask_epi8(value)); }
    static Vector Magnitude(Vector value) { return _mm256_abs_epi16(value); }
    // One test of all the bits, without a comparison and a mask.
    static bool AllZero(Vector value) { return _mm256_testz_si256(value, value) != 0; }
};

}  // namespace
}  // namespace medianfilter::x86

#include "filter/x86/median_pass_rows.h"

namespace medianfilter::x86 {

void InstallMedianPassAvx2(KernelTable& table) {
    InstallRowMedianPasses<Avx2Ops>(table);
}

}  // namespace medianfilter::x86
