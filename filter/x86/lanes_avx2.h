#pragma once

// Sixteen-bit lane operations on 256-bit AVX2 vectors, for the bodies that
// are shared between instruction sets. Include only from a file compiled
// with -mavx2; everything here has internal linkage, so no copy of it can
// stand in for code built for another instruction set.

#include <immintrin.h>

#include <cstdint>

namespace medianfilter::x86 {
namespace {

struct LanesAvx2 {
    using Vector = __m256i;
    static constexpr int32_t kLanes = 16;

    static Vector Load(const void* address) { return _mm256_loadu_si256(static_cast<const __m256i*>(address)); }
    static void Store(void* address, Vector value) { _mm256_storeu_si256(static_cast<__m256i*>(address), value); }
    static Vector LoadAligned(const void* address) {
        return _mm256_load_si256(static_cast<const __m256i*>(address));
    }
    static void StoreAligned(void* address, Vector value) {
        _mm256_store_si256(static_cast<__m256i*>(address), value);
    }
    static Vector Zero() { return _mm256_setzero_si256(); }
    static Vector Fill(int16_t value) { return _mm256_set1_epi16(value); }

    // Lanes of if_set where mask is all ones, of if_clear where it is zero.
    static Vector Select(Vector mask, Vector if_set, Vector if_clear) { return _mm256_blendv_epi8(if_clear, if_set, mask); }
    // Whether Select is one instruction (else three).
    static constexpr bool kSelectsAtOnce = true;
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector AndNot(Vector cleared, Vector value) { return _mm256_andnot_si256(cleared, value); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }

    static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector Max(Vector a, Vector b) { return _mm256_max_epi16(a, b); }
    static Vector Min(Vector a, Vector b) { return _mm256_min_epi16(a, b); }
    // The upper half of each 32-bit product: negative exactly when the
    // two lanes are non-zero and of opposite signs.
    static Vector MultiplyHigh(Vector a, Vector b) { return _mm256_mulhi_epi16(a, b); }
    static Vector SubSaturateUnsigned(Vector a, Vector b) { return _mm256_subs_epu16(a, b); }
    static Vector MinUnsigned(Vector a, Vector b) { return _mm256_min_epu16(a, b); }
    // Read as unsigned: the magnitude of -32768 is 32768.
    static Vector Magnitude(Vector a) { return _mm256_abs_epi16(a); }
    static Vector ShiftRightArithmetic1(Vector a) { return _mm256_srai_epi16(a, 1); }
    static Vector SignMask(Vector a) { return _mm256_srai_epi16(a, 15); }
    static Vector SignBit(Vector a) { return _mm256_srli_epi16(a, 15); }

    static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi16(a, b); }
    static Vector Greater(Vector a, Vector b) { return _mm256_cmpgt_epi16(a, b); }
    static bool IsZero(Vector a) { return _mm256_testz_si256(a, a) != 0; }
    // One bit per byte.
    static uint32_t ByteMask(Vector a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }

    // Sum of all sixteen-bit lanes into the 32-bit lanes of a running total.
    static Vector AccumulateLanes(Vector total, Vector lanes) {
        return _mm256_add_epi32(total, _mm256_madd_epi16(lanes, _mm256_set1_epi16(1)));
    }
    static int32_t SumOf32(Vector total) {
        const __m128i halves = _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
        int32_t parts[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(parts), halves);
        return parts[0] + parts[1] + parts[2] + parts[3];
    }
};

}  // namespace
}  // namespace medianfilter::x86
