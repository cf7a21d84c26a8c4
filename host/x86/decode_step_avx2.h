#pragma once

// The step of the one-pass AVX2 row decodings: sixteen pixels, which leave
// as three vectors of sixteen words; for files compiled for AVX2 only.
#include <immintrin.h>

#include <array>
#include <cstdint>

namespace medianfilter::host::x86::decode_step {

inline constexpr int32_t kStepPixels = 16;
inline constexpr int32_t kComponents = 3;
inline constexpr int32_t kOutputVectors = 3;  // 16 pixels of 6 bytes are 3 x 32 bytes
inline constexpr int32_t kWordsPerVector = 16;
inline constexpr int32_t kLanes = 2;
inline constexpr int32_t kOutputLanes = kOutputVectors * kLanes;
inline constexpr int32_t kLaneWords = 8;
inline constexpr int32_t kLaneDwords = 4;
inline constexpr int32_t kWordBytes = 2;
inline constexpr int32_t kDwordBytes = 4;
inline constexpr uint8_t kZeroByte = 0x80;  // a byte shuffle index that yields zero

using VectorBytes = std::array<uint8_t, 32>;

// The four dwords of each output lane, tagged by where they come from.
using LaneTags = std::array<std::array<int32_t, kLaneDwords>, kOutputLanes>;

// Luma dword k (pixels 2k and 2k + 1, tagged k) beside dword k of a second
// plane's values (tagged 8 + k): the lanes of the dword unpacks of the two
// and of one blend of those unpacks, which every output lane takes from.
inline constexpr int32_t kPairedTag = 8;
inline constexpr LaneTags kPairedLanes = {{{0, 8, 1, 9}, {2, 10, 1, 9}, {2, 10, 3, 11},
                                           {4, 12, 5, 13}, {6, 14, 5, 13}, {6, 14, 7, 15}}};

}  // namespace medianfilter::host::x86::decode_step
