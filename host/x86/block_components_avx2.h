#pragma once

// The luma, cb and cr words of sixteen interleaved pixels, each in pixel
// order, for the AVX2 row kernels; for files compiled for AVX2 only.
//
// Sixteen pixels of three words are three vectors, and pixels 0-7 end in the
// low lane of the second. Two blends and one lane swap first rearrange the
// vectors so that each lane holds eight whole pixels: the low lanes words
// 0-23 of pixels 0-7, the high lanes those of pixels 8-15, eight words to a
// vector. Every step after that stays within the lanes: since eight words
// are two modulo three, each word slot holds a given component in exactly
// one of the three vectors, so two word blends gather a component's eight
// words of a lane and a byte shuffle puts them in pixel order. No shuffle
// crosses a lane but the one swap.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "host/x86/pixel_words_avx2.h"

namespace medianfilter::host::x86 {

inline constexpr int32_t kBlockComponentPixels = 16;
inline constexpr int32_t kLaneSlots = 8;  // words of a lane
inline constexpr int32_t kLastPart = kComponents - 1;

// The three vectors of a block with eight whole pixels to each lane: part 0
// holds words 0-7 of its lane's pixels, part 1 words 8-15, part 2 words
// 16-23.
struct LanePixels {
    __m256i parts[kComponents];
};

[[gnu::always_inline]] inline LanePixels ByLanes(__m256i first, __m256i middle, __m256i last) {
    constexpr int kHighLaneFromSecond = 0xF0;  // 32-bit blend: high lane from the second vector
    constexpr int kHighOfFirstLowOfSecond = 0x21;
    return LanePixels{{_mm256_blend_epi32(first, middle, kHighLaneFromSecond),
                       _mm256_permute2x128_si256(first, last, kHighOfFirstLowOfSecond),
                       _mm256_blend_epi32(middle, last, kHighLaneFromSecond)}};
}

// The part that holds a component at a word slot of a lane.
constexpr int32_t PartHolding(int32_t component, int32_t slot) {
    for (int32_t part = 0; part < kComponents; ++part) {
        if ((part * kLaneSlots + slot) % kComponents == component) {
            return part;
        }
    }
    return -1;
}

// The word blend that takes a component's slots of one part.
constexpr int BlendOfPart(int32_t component, int32_t part) {
    int bits = 0;
    for (int32_t slot = 0; slot < kLaneSlots; ++slot) {
        if (PartHolding(component, slot) == part) {
            bits |= 1 << slot;
        }
    }
    return bits;
}

// The byte shuffle, the same in both lanes, that brings the blended words
// of a component into the order of their pixels.
using LaneOrder = std::array<uint8_t, 2 * kLaneSlots * 2>;

constexpr LaneOrder MakePixelOrder(int32_t component) {
    LaneOrder order{};
    for (int32_t slot = 0; slot < kLaneSlots; ++slot) {
        const int32_t pixel = (PartHolding(component, slot) * kLaneSlots + slot) / kComponents;
        for (int32_t lane = 0; lane < 2; ++lane) {
            const int32_t at = lane * 2 * kLaneSlots + 2 * pixel;
            order[static_cast<std::size_t>(at)] = static_cast<uint8_t>(2 * slot);
            order[static_cast<std::size_t>(at + 1)] = static_cast<uint8_t>(2 * slot + 1);
        }
    }
    return order;
}

inline constexpr std::array<LaneOrder, kComponents> kPixelOrders = {MakePixelOrder(0), MakePixelOrder(1),
                                                                    MakePixelOrder(2)};

// One component's sixteen words in the order of their slots: each lane's
// eight, but not in the order of their pixels.
template <int32_t kComponent>
[[gnu::always_inline]] inline __m256i ComponentSlotWords(const LanePixels& pixels) {
    constexpr int kFromMiddle = BlendOfPart(kComponent, 1);
    constexpr int kFromLast = BlendOfPart(kComponent, kLastPart);
    return _mm256_blend_epi16(_mm256_blend_epi16(pixels.parts[0], pixels.parts[1], kFromMiddle),
                              pixels.parts[kLastPart], kFromLast);
}

// One component's sixteen words in pixel order: pixels 0-7 in the low lane,
// 8-15 in the high lane. order is LoadPixelOrder(kComponent), loaded once.
template <int32_t kComponent>
[[gnu::always_inline]] inline __m256i ComponentWords(const LanePixels& pixels, __m256i order) {
    return _mm256_shuffle_epi8(ComponentSlotWords<kComponent>(pixels), order);
}

// The byte shuffle, the same in both lanes, that brings two rows of a
// component's slot words, once packed to bytes (each lane the eight of one
// row, then the eight of the other), into the order of their pixels.
constexpr LaneOrder MakeBytePixelOrder(int32_t component) {
    LaneOrder order{};
    for (int32_t slot = 0; slot < kLaneSlots; ++slot) {
        const int32_t pixel = (PartHolding(component, slot) * kLaneSlots + slot) / kComponents;
        for (int32_t half = 0; half < 2 * 2; ++half) {
            const int32_t at = half * kLaneSlots + pixel;
            order[static_cast<std::size_t>(at)] = static_cast<uint8_t>((half % 2) * kLaneSlots + slot);
        }
    }
    return order;
}

inline __m256i LoadLaneOrder(const LaneOrder& order) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(order.data()));
}

inline __m256i LoadPixelOrder(int32_t component) {
    return LoadLaneOrder(kPixelOrders[static_cast<std::size_t>(component)]);
}

static_assert(kLaneSlots % kComponents != 0, "each slot holds a component in one part only");
static_assert(kLaneSlots == kBlockComponentPixels / 2, "a lane's three parts hold the words of eight whole pixels");

}  // namespace medianfilter::host::x86
