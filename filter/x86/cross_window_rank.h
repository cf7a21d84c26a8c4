#pragma once

// The window position that the plain pass's exchange ranking leaves in the
// middle of a five-point cross, by table. Every exchange compares two of
// the window's original lumas, so where each luma ends depends only on how
// the five compare: on how many of the others are smaller than each. Those
// five counts, read as the digits of a number in base five, index a table
// filled at compile time by running the exchange ranking itself, ties and
// all, so that no tie needs a replay. The counts of one window come from a
// few vector comparisons, with byte shuffles where the file is compiled
// for SSSE3 and word shuffles where it has SSE2 only. Include only from a
// file compiled for one of them; everything here has internal linkage.

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>

#include "filter/pixel.h"

namespace medianfilter::x86 {
namespace {

constexpr int32_t kCrossPositions = 5;
constexpr int32_t kCrossMiddle = kCrossPositions / 2;
constexpr int32_t kRankDigitBase = kCrossPositions;
constexpr int32_t kRankPatterns =
    kRankDigitBase * kRankDigitBase * kRankDigitBase * kRankDigitBase * kRankDigitBase;

// The exchange ranking of the plain pass over positions: position i takes
// the smaller luma of every later position, equal lumas never move.
constexpr int32_t ExchangeRankedMiddleOf(const int32_t (&lumas)[kCrossPositions]) {
    int32_t positions[kCrossPositions] = {0, 1, 2, 3, 4};
    for (int32_t i = 0; i < kCrossPositions - 1; ++i) {
        for (int32_t j = i + 1; j < kCrossPositions; ++j) {
            if (lumas[positions[i]] > lumas[positions[j]]) {
                const int32_t held = positions[i];
                positions[i] = positions[j];
                positions[j] = held;
            }
        }
    }
    return positions[kCrossMiddle];
}

// Indexed by the counts of smaller lumas, position 0's the lowest digit.
// The counts themselves, taken as lumas, compare exactly as the lumas they
// were counted from, so each entry ranks its own digits. Digits no window
// can give fill the rest, harmlessly.
struct CrossMiddleTable {
    uint8_t middle[kRankPatterns];

    constexpr CrossMiddleTable() : middle{} {
        for (int32_t pattern = 0; pattern < kRankPatterns; ++pattern) {
            int32_t digits[kCrossPositions] = {};
            int32_t rest = pattern;
            for (int32_t position = 0; position < kCrossPositions; ++position) {
                digits[position] = rest % kRankDigitBase;
                rest /= kRankDigitBase;
            }
            middle[pattern] = static_cast<uint8_t>(ExchangeRankedMiddleOf(digits));
        }
    }
};

constexpr int32_t kWordsPerVector = 8;
constexpr int32_t kWordsPerPixel = 3;
// One load from the left pixel puts its luma, the pixel's and the right
// one's in words 0, 3 and 6; those above and below go into words 1 and 2,
// over the colour of the left pixel. The three words left over hold colour
// and never reach the index.
constexpr int32_t kWordOfPosition[kCrossPositions] = {1, 0, kWordsPerPixel, 2 * kWordsPerPixel, 2};
constexpr int32_t kUpWord = kWordOfPosition[0];
constexpr int32_t kDownWord = kWordOfPosition[4];

#if defined(__SSSE3__)
constexpr int8_t kZeroByte = -128;  // a shuffle index that clears its byte

// Byte shuffles that move each position's luma to the word of the position
// `shift` before it, round the window: against the four, every position
// meets every other one once.
struct CrossRotations {
    alignas(16) int8_t bytes[kCrossPositions - 1][2 * kWordsPerVector];

    constexpr CrossRotations() : bytes{} {
        for (int32_t shift = 1; shift < kCrossPositions; ++shift) {
            int8_t* const rotation = bytes[shift - 1];
            for (int32_t byte = 0; byte < 2 * kWordsPerVector; ++byte) {
                rotation[byte] = kZeroByte;
            }
            for (int32_t position = 0; position < kCrossPositions; ++position) {
                const int32_t word = kWordOfPosition[position];
                const int32_t from = kWordOfPosition[(position + shift) % kCrossPositions];
                rotation[2 * word] = static_cast<int8_t>(2 * from);
                rotation[2 * word + 1] = static_cast<int8_t>(2 * from + 1);
            }
        }
    }
};
#endif

// Minus the place value of each position's digit, in its word: the counts
// come as minus one per smaller luma.
struct CrossDigitWeights {
    alignas(16) int16_t words[kWordsPerVector];

    constexpr CrossDigitWeights() : words{} {
        int32_t place = 1;
        for (int32_t position = 0; position < kCrossPositions; ++position) {
            words[kWordOfPosition[position]] = static_cast<int16_t>(-place);
            place *= kRankDigitBase;
        }
    }
};

__m128i LoadConstant(const void* address) {
    return _mm_load_si128(static_cast<const __m128i*>(address));
}

#if defined(__SSSE3__)
// Minus the count of smaller lumas in each position's word.
[[gnu::always_inline]] inline __m128i SmallerCounts(__m128i lumas) {
    static constexpr CrossRotations kRotations{};
    __m128i counts = _mm_cmpgt_epi16(lumas, _mm_shuffle_epi8(lumas, LoadConstant(kRotations.bytes[0])));
#pragma GCC unroll 4
    for (int32_t shift = 2; shift < kCrossPositions; ++shift) {
        const __m128i other = _mm_shuffle_epi8(lumas, LoadConstant(kRotations.bytes[shift - 1]));
        counts = _mm_add_epi16(counts, _mm_cmpgt_epi16(lumas, other));
    }
    return counts;
}
#else
constexpr int32_t kWordsPerHalf = kWordsPerVector / 2;

// The word in every word: shuffled within its half, then that half's pair
// of words across the vector.
template <int32_t kWord>
[[gnu::always_inline]] inline __m128i WordEverywhere(__m128i words) {
    constexpr int32_t kInHalf = kWord % kWordsPerHalf;
    constexpr int32_t kSpread = kInHalf * 0x55;
    if constexpr (kWord < kWordsPerHalf) {
        return _mm_shuffle_epi32(_mm_shufflelo_epi16(words, kSpread), _MM_SHUFFLE(0, 0, 0, 0));
    } else {
        return _mm_shuffle_epi32(_mm_shufflehi_epi16(words, kSpread), _MM_SHUFFLE(2, 2, 2, 2));
    }
}

// Minus the count of smaller lumas in each position's word. Each position
// also meets itself, which is never smaller.
[[gnu::always_inline]] inline __m128i SmallerCounts(__m128i lumas) {
    __m128i counts = _mm_cmpgt_epi16(lumas, WordEverywhere<kWordOfPosition[0]>(lumas));
    counts = _mm_add_epi16(counts, _mm_cmpgt_epi16(lumas, WordEverywhere<kWordOfPosition[1]>(lumas)));
    counts = _mm_add_epi16(counts, _mm_cmpgt_epi16(lumas, WordEverywhere<kWordOfPosition[2]>(lumas)));
    counts = _mm_add_epi16(counts, _mm_cmpgt_epi16(lumas, WordEverywhere<kWordOfPosition[3]>(lumas)));
    return _mm_add_epi16(counts, _mm_cmpgt_epi16(lumas, WordEverywhere<kWordOfPosition[4]>(lumas)));
}
#endif

// The table's index for the cross around `self`, whose rows above and
// below lie `step` pixels away. The one load reads the left pixel, the
// pixel and the first two words of the right one, never past it.
[[gnu::always_inline]] inline int32_t CrossRankPattern(const Pixel* self, std::ptrdiff_t step) {
    static constexpr CrossDigitWeights kWeights{};
    __m128i lumas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(self - 1));
    lumas = _mm_insert_epi16(lumas, self[-step].y, kUpWord);
    lumas = _mm_insert_epi16(lumas, self[step].y, kDownWord);
    __m128i sums = _mm_madd_epi16(SmallerCounts(lumas), LoadConstant(kWeights.words));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sums);
}

// The window position the exchange ranking leaves in the middle of the
// cross around `self`.
[[gnu::always_inline]] inline int32_t CrossMiddlePosition(const Pixel* self, std::ptrdiff_t step) {
    static constexpr CrossMiddleTable kTable{};
    return kTable.middle[CrossRankPattern(self, step)];
}

// Writes the middle pixel of each candidate's cross over its copy; returns
// how many took another pixel.
[[gnu::always_inline]] inline int32_t ReplaceCrossCandidates(const Pixel* source, Pixel* target, std::ptrdiff_t step,
                                                             const int32_t* candidates, int32_t count) {
    const std::ptrdiff_t at[kCrossPositions] = {-step, -1, 0, 1, step};
    int32_t replaced = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = candidates[i];
        const int32_t middle = CrossMiddlePosition(source + x, step);
        // Written either way: the pixel's own copy is already there, and a
        // branch on it would be as good as random.
        target[x] = source[x + at[middle]];
        replaced += middle != kCrossMiddle ? 1 : 0;
    }
    return replaced;
}

}  // namespace
}  // namespace medianfilter::x86
