#pragma once

// Steps that the AVX2 one-pass encodings of the layouts share; for files
// compiled for AVX2 only.
#include <immintrin.h>

#include "host/pixel_rows.h"
#include "host/x86/block_components_avx2.h"
#include "host/x86/sample_words_avx2.h"

namespace medianfilter::host::x86 {

inline constexpr int kLowHalvesFirst = 0xD8;  // 64-bit blocks 0, 2, 1, 3

// The sixteen pixels of one block from pixels on, by lanes.
[[gnu::always_inline]] inline LanePixels LoadByLanes(const Pixel* pixels) {
    const auto* vectors = reinterpret_cast<const __m256i*>(pixels);
    return ByLanes(_mm256_loadu_si256(vectors), _mm256_loadu_si256(vectors + 1), _mm256_loadu_si256(vectors + 2));
}

// The samples of two blocks of one component as bytes in pixel order, the
// first block's sixteen in the low lane: from their words in slot order
// (ComponentSlotWords), packed to bytes, which clips them, and put in
// order by byte_order, LoadLaneOrder(MakeBytePixelOrder(component)).
[[gnu::always_inline]] inline __m256i BytesInPixelOrder(__m256i first_words, __m256i second_words,
                                                        __m256i byte_order) {
    // Each lane holds eight samples of the first block, then eight of the second.
    const __m256i in_lanes = _mm256_shuffle_epi8(_mm256_packus_epi16(first_words, second_words), byte_order);
    return _mm256_permute4x64_epi64(in_lanes, kLowHalvesFirst);
}

// The one-pass encodings of the layouts beside 4:2:x, each in a file of its own.
void InstallPixelEncode411Avx2(PixelRowKernels& kernels);
void InstallPixelEncode444Avx2(PixelRowKernels& kernels);

}  // namespace medianfilter::host::x86
