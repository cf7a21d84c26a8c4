#pragma once

// Steps over the words of eight interleaved pixels that the AVX2 row
// kernels share; for files compiled for AVX2 only.
#include <immintrin.h>

#include <array>
#include <cstdint>

namespace medianfilter::host::x86 {

inline constexpr int32_t kComponents = 3;
inline constexpr int32_t kWordsPerVector = 8;
inline constexpr uint8_t kZeroByte = 0x80;  // a byte shuffle index that yields zero

inline __m128i Shuffle(__m128i words, const std::array<uint8_t, 16>& indices) {
    return _mm_shuffle_epi8(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices.data())));
}

// The reverse: shuffles that gather one component's words of eight
// interleaved pixels from each of the three vectors that hold them.
using GatherTable = std::array<std::array<std::array<uint8_t, 16>, kComponents>, kComponents>;

inline constexpr GatherTable MakeGathers() {
    GatherTable table{};
    for (int32_t component = 0; component < kComponents; ++component) {
        for (int32_t part = 0; part < kComponents; ++part) {
            for (int32_t pixel = 0; pixel < kWordsPerVector; ++pixel) {
                const int32_t slot = pixel * kComponents + component - part * kWordsPerVector;
                const bool ours = slot >= 0 && slot < kWordsPerVector;
                table[component][part][2 * pixel] = ours ? static_cast<uint8_t>(2 * slot) : kZeroByte;
                table[component][part][2 * pixel + 1] = ours ? static_cast<uint8_t>(2 * slot + 1) : kZeroByte;
            }
        }
    }
    return table;
}

inline constexpr GatherTable kGathers = MakeGathers();

inline __m128i Gather(const __m128i* parts, int32_t component) {
    return _mm_or_si128(Shuffle(parts[0], kGathers[component][0]),
                        _mm_or_si128(Shuffle(parts[1], kGathers[component][1]),
                                     Shuffle(parts[2], kGathers[component][2])));
}

// Eight 32-bit values divided by 2^shift, rounded to nearest with halves
// away from zero.
inline __m256i DivideRoundedByPower(__m256i values, int32_t shift) {
    const __m256i half = _mm256_set1_epi32((1 << shift) >> 1);
    const __m256i magnitude =
        _mm256_srl_epi32(_mm256_add_epi32(_mm256_abs_epi32(values), half), _mm_cvtsi32_si128(shift));
    return _mm256_sign_epi32(magnitude, values);
}

}  // namespace medianfilter::host::x86
