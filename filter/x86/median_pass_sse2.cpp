#include <emmintrin.h>

#include "filter/x86/x86_kernels.h"

namespace medianfilter::x86 {
namespace {

struct Sse2Ops {
    using Vector = __m128i;
    static constexpr int32_t kLanes = 8;
    static constexpr uint32_t kAllBytes = 0xffffu;

    static Vector Load(const int16_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); }
    static void Store(int16_t* to, Vector value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value); }
    static Vector LoadAligned(const int16_t* from) { return _mm_load_si128(reinterpret_cast<const __m128i*>(from)); }
    static void StoreAligned(int16_t* to, Vector value) { _mm_store_si128(reinterpret_cast<__m128i*>(to), value); }
    static Vector Splat(int16_t value) { return _mm_set1_epi16(value); }
    static Vector Zero() { return _mm_setzero_si128(); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector Max(Vector a, Vector b) { return _mm_max_epi16(a, b); }
    static Vector Min(Vector a, Vector b) { return _mm_min_epi16(a, b); }
    static Vector SubSaturateUnsigned(Vector a, Vector b) { return _mm_subs_epu16(a, b); }
    static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi16(a, b); }
    static Vector Greater(Vector a, Vector b) { return _mm_cmpgt_epi16(a, b); }
    static uint32_t ByteMask(Vector value) { return static_cast<uint32_t>(_mm_movemask_epi8(value)); }
};

}  // namespace
}  // namespace medianfilter::x86

#include "filter/x86/median_pass_rows.h"

namespace medianfilter::x86 {

void InstallMedianPassSse2(KernelTable& table) {
    InstallRowMedianPasses<Sse2Ops>(table);
}

}  // namespace medianfilter::x86
