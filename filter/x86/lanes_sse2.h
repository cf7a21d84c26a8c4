#pragma once

// Sixteen-bit lane operations on 128-bit SSE2 vectors, for the bodies that
// are shared between instruction sets. Include only from a file compiled
// with -msse2; everything here has internal linkage, so no copy of it can
// stand in for code built for another instruction set.

#include <emmintrin.h>

#include <cstdint>

namespace medianfilter::x86 {
namespace {

struct LanesSse2 {
    using Vector = __m128i;
    static constexpr int32_t kLanes = 8;

    static Vector Load(const void* address) { return _mm_loadu_si128(static_cast<const __m128i*>(address)); }
    static void Store(void* address, Vector value) { _mm_storeu_si128(static_cast<__m128i*>(address), value); }
    static Vector LoadAligned(const void* address) { return _mm_load_si128(static_cast<const __m128i*>(address)); }
    static void StoreAligned(void* address, Vector value) { _mm_store_si128(static_cast<__m128i*>(address), value); }
    static Vector Zero() { return _mm_setzero_si128(); }
    static Vector Fill(int16_t value) { return _mm_set1_epi16(value); }

    // Lanes of if_set where mask is all ones, of if_clear where it is zero.
    static Vector Select(Vector mask, Vector if_set, Vector if_clear) { return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear)); }
    // Whether Select is one instruction (else three).
    static constexpr bool kSelectsAtOnce = false;
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector AndNot(Vector cleared, Vector value) { return _mm_andnot_si128(cleared, value); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }

    static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector Max(Vector a, Vector b) { return _mm_max_epi16(a, b); }
    static Vector Min(Vector a, Vector b) { return _mm_min_epi16(a, b); }
    // The upper half of each 32-bit product: negative exactly when the
    // two lanes are non-zero and of opposite signs.
    static Vector MultiplyHigh(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
    static Vector SubSaturateUnsigned(Vector a, Vector b) { return _mm_subs_epu16(a, b); }
    // SSE2 has no unsigned minimum: a - (a - b), the subtraction saturated.
    static Vector MinUnsigned(Vector a, Vector b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
    // SSE2 has no absolute value: the larger of the lane and its negation,
    // read as unsigned (the magnitude of -32768 is 32768).
    static Vector Magnitude(Vector a) { return _mm_max_epi16(a, _mm_sub_epi16(_mm_setzero_si128(), a)); }
    static Vector ShiftRightArithmetic1(Vector a) { return _mm_srai_epi16(a, 1); }
    static Vector SignMask(Vector a) { return _mm_srai_epi16(a, 15); }
    static Vector SignBit(Vector a) { return _mm_srli_epi16(a, 15); }

    static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi16(a, b); }
    static Vector Greater(Vector a, Vector b) { return _mm_cmpgt_epi16(a, b); }
    static bool IsZero(Vector a) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xffff; }
    // One bit per byte.
    static uint32_t ByteMask(Vector a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }

    // Sum of all sixteen-bit lanes into the 32-bit lanes of a running total.
    static Vector AccumulateLanes(Vector total, Vector lanes) {
        return _mm_add_epi32(total, _mm_madd_epi16(lanes, _mm_set1_epi16(1)));
    }
    static int32_t SumOf32(Vector total) {
        int32_t parts[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(parts), total);
        return parts[0] + parts[1] + parts[2] + parts[3];
    }
};

}  // namespace
}  // namespace medianfilter::x86
