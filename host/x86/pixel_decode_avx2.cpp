#include <immintrin.h>

#include <array>
#include <cstring>

#include "host/x86/pixel_rows_x86.h"

namespace medianfilter::host::x86 {
namespace {

// Sixteen pixels of 4:2:x 8-bit samples per step, decoded and interleaved
// in one go. Eight pixels need eight luma and four of each chroma sample,
// sixteen bytes: one 128-bit lane holds them all, so a byte shuffle within
// the lane puts every sample into its word of the output, and the division
// then runs on the output words themselves, with the constants of luma or
// chroma in each word. No decoded row lies in between, and the three
// output vectors cost three shuffles.
constexpr int32_t kStepPixels = 16;
constexpr int32_t kGroupPixels = 8;  // the pixels of one source lane
constexpr int32_t kComponents = 3;
constexpr int32_t kOutputVectors = 3;  // 16 pixels of 6 bytes are 3 x 32 bytes
constexpr int32_t kWordsPerVector = 16;
constexpr int32_t kCbByte = 8;   // where a source lane holds its four cb samples
constexpr int32_t kCrByte = 12;  // and its four cr samples
constexpr uint8_t kZeroByte = 0x80;

using VectorBytes = std::array<uint8_t, 32>;
using VectorWords = std::array<int16_t, kWordsPerVector>;

// The byte of the source lane that goes into the low byte of each output
// word; the high bytes become zero.
constexpr std::array<VectorBytes, kOutputVectors> MakePlacements() {
    std::array<VectorBytes, kOutputVectors> table{};
    for (int32_t vector = 0; vector < kOutputVectors; ++vector) {
        for (int32_t slot = 0; slot < kWordsPerVector; ++slot) {
            const int32_t word = vector * kWordsPerVector + slot;
            const int32_t in_group = (word / kComponents) % kGroupPixels;
            const int32_t component = word % kComponents;
            const int32_t source = component == 0 ? in_group : (component == 1 ? kCbByte : kCrByte) + in_group / 2;
            table[vector][2 * slot] = static_cast<uint8_t>(source);
            table[vector][2 * slot + 1] = kZeroByte;
        }
    }
    return table;
}

constexpr std::array<VectorBytes, kOutputVectors> kPlacements = MakePlacements();

__m256i Load(const VectorBytes& bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

__m256i Load(const VectorWords& words) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words.data()));
}

// All ones in the luma words of each output vector.
constexpr std::array<VectorWords, kOutputVectors> MakeLumaWords() {
    std::array<VectorWords, kOutputVectors> table{};
    for (int32_t vector = 0; vector < kOutputVectors; ++vector) {
        for (int32_t slot = 0; slot < kWordsPerVector; ++slot) {
            table[vector][slot] = (vector * kWordsPerVector + slot) % kComponents == 0 ? int16_t{-1} : int16_t{0};
        }
    }
    return table;
}

constexpr std::array<VectorWords, kOutputVectors> kLumaWords = MakeLumaWords();

// The word division's constants for each word of one output vector: luma's
// in the luma words, chroma's in the others.
struct WordConstants {
    WordConstants(int32_t vector, const SampleDecoding& luma, const SampleDecoding& chroma) {
        const __m256i luma_words = Load(kLumaWords[vector]);
        const auto pick = [&](int32_t luma_value, int32_t chroma_value) {
            return _mm256_blendv_epi8(_mm256_set1_epi16(static_cast<int16_t>(chroma_value)),
                                      _mm256_set1_epi16(static_cast<int16_t>(luma_value)), luma_words);
        };
        origin = pick(luma.origin, chroma.origin);
        pre_scale = pick(1 << luma.word.pre_shift, 1 << chroma.word.pre_shift);
        multiplier = pick(luma.word.multiplier, chroma.word.multiplier);
    }

    // Samples held in these words to their filter values, as DecodeWords
    // divides them.
    __m256i Values(__m256i samples) const {
        const __m256i offset = _mm256_sub_epi16(samples, origin);
        const __m256i shifted = _mm256_mullo_epi16(_mm256_abs_epi16(offset), pre_scale);
        return _mm256_sign_epi16(_mm256_mulhrs_epi16(shifted, multiplier), offset);
    }

    __m256i origin;
    __m256i pre_scale;  // 2^pre_shift, as a multiplier
    __m256i multiplier;
};

int32_t LoadFour(const uint8_t* at) {
    int32_t four;
    std::memcpy(&four, at, sizeof(four));
    return four;
}

int64_t LoadEight(const uint8_t* at) {
    int64_t eight;
    std::memcpy(&eight, at, sizeof(eight));
    return eight;
}

// The samples of eight pixels from pixel x on, in both lanes: eight luma
// bytes, then four cb and four cr. Reads no byte beyond those samples.
__m256i SourceLane(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t x) {
    constexpr int kCbDword = 0x44;  // dword 2 of each lane
    constexpr int kCrDword = 0x88;  // dword 3 of each lane
    const __m256i luma = _mm256_set1_epi64x(LoadEight(luma_row + x));
    const __m256i with_cb = _mm256_blend_epi32(luma, _mm256_set1_epi32(LoadFour(cb_row + x / 2)), kCbDword);
    return _mm256_blend_epi32(with_cb, _mm256_set1_epi32(LoadFour(cr_row + x / 2)), kCrDword);
}

void DecodeRow420Avx2(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                      const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    const WordConstants first_constants(0, luma, chroma);
    const WordConstants middle_constants(1, luma, chroma);
    const WordConstants last_constants(2, luma, chroma);
    const __m256i first_placement = Load(kPlacements[0]);
    const __m256i middle_placement = Load(kPlacements[1]);
    const __m256i last_placement = Load(kPlacements[2]);
    constexpr int kHighLane = 0xF0;
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
        const __m256i first = SourceLane(luma_row, cb_row, cr_row, x);
        const __m256i last = SourceLane(luma_row, cb_row, cr_row, x + kGroupPixels);
        // The middle vector holds the last pixels of the first group and
        // the first of the second.
        const __m256i middle = _mm256_blend_epi32(first, last, kHighLane);
        auto* out = reinterpret_cast<__m256i*>(pixels + x);
        _mm256_storeu_si256(out, first_constants.Values(_mm256_shuffle_epi8(first, first_placement)));
        _mm256_storeu_si256(out + 1, middle_constants.Values(_mm256_shuffle_epi8(middle, middle_placement)));
        _mm256_storeu_si256(out + 2, last_constants.Values(_mm256_shuffle_epi8(last, last_placement)));
    }
    rows::DecodeRowFrom<uint8_t, 1>(luma_row, cb_row, cr_row, x, width, luma, chroma, pixels);
}

static_assert(kOutputVectors * kWordsPerVector == kStepPixels * kComponents, "the step's pixels fill the vectors");

}  // namespace

void InstallPixelDecodeAvx2(PixelRowKernels& kernels) {
    kernels.decode_row[0][1] = DecodeRow420Avx2;
}

}  // namespace medianfilter::host::x86
