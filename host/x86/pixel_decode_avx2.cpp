#include <immintrin.h>

#include <array>
#include <cstring>

#include "host/x86/decode_step_avx2.h"
#include "host/x86/pixel_rows_x86.h"

namespace medianfilter::host::x86 {
namespace {

using namespace decode_step;

// Sixteen pixels of 4:2:x or 4:1:1 8-bit samples per step, decoded and
// interleaved in one go. Eight pixels need eight luma and four (4:1:1: two)
// of each chroma sample, at most sixteen bytes: one 128-bit lane holds
// them all, so a byte shuffle within the lane puts every sample into its
// word of the output, and the division then runs on the output words
// themselves, with the constants of luma or chroma in each word. No
// decoded row lies in between, and the three output vectors cost three
// shuffles.
constexpr int32_t kGroupPixels = 8;  // the pixels of one source lane

// Where a source lane holds its samples. For 4:2:x the lanes are built
// from 64-bit broadcasts of eight luma bytes and from cb and cr
// interleaved by dwords, which holds the first group's chroma in the lower
// half of each lane and the second group's in the upper: each group's luma
// takes the other half, and a single dword blend makes each lane. For
// 4:1:1 the four cb and four cr bytes of a step fit the lower half, and
// every group's luma takes the upper.
struct LaneLayout {
    int32_t luma;
    int32_t cb;
    int32_t cr;
};

struct StepLayout {
    LaneLayout first_group;
    LaneLayout second_group;
};

constexpr StepLayout LayoutOf(int32_t shift_x) {
    return shift_x == 1 ? StepLayout{{8, 0, 4}, {0, 8, 12}} : StepLayout{{8, 0, 4}, {8, 2, 6}};
}

using VectorWords = std::array<int16_t, kWordsPerVector>;

// The byte of the source lane that goes into byte sample_byte of each
// output word (the low one for the word division, the high one for the
// high-byte division); the other byte becomes zero.
constexpr std::array<VectorBytes, kOutputVectors> MakePlacements(int32_t shift_x, int32_t sample_byte) {
    const StepLayout layout = LayoutOf(shift_x);
    std::array<VectorBytes, kOutputVectors> table{};
    for (int32_t vector = 0; vector < kOutputVectors; ++vector) {
        for (int32_t slot = 0; slot < kWordsPerVector; ++slot) {
            const int32_t word = vector * kWordsPerVector + slot;
            const int32_t pixel = word / kComponents;
            const int32_t in_group = pixel % kGroupPixels;
            const LaneLayout& lane = pixel < kGroupPixels ? layout.first_group : layout.second_group;
            const int32_t component = word % kComponents;
            const int32_t source =
                component == 0 ? lane.luma + in_group : (component == 1 ? lane.cb : lane.cr) + (in_group >> shift_x);
            table[vector][2 * slot + sample_byte] = static_cast<uint8_t>(source);
            table[vector][2 * slot + 1 - sample_byte] = kZeroByte;
        }
    }
    return table;
}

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

// A constant of luma in the luma words of one output vector, of chroma in
// the others.
__m256i PerComponent(int32_t vector, int32_t luma_value, int32_t chroma_value) {
    return _mm256_blendv_epi8(_mm256_set1_epi16(static_cast<int16_t>(chroma_value)),
                              _mm256_set1_epi16(static_cast<int16_t>(luma_value)), Load(kLumaWords[vector]));
}

// The word division's constants for one output vector, with the samples
// in the low byte of their words.
struct WordConstants {
    static constexpr int32_t kSampleByte = 0;

    WordConstants(int32_t vector, const SampleDecoding& luma, const SampleDecoding& chroma)
        : origin(PerComponent(vector, luma.origin, chroma.origin)),
          pre_scale(PerComponent(vector, 1 << luma.word.pre_shift, 1 << chroma.word.pre_shift)),
          multiplier(PerComponent(vector, luma.word.multiplier, chroma.word.multiplier)) {}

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

// The high-byte division's constants for one output vector, with the
// samples in the high byte of their words.
struct HighByteConstants {
    static constexpr int32_t kSampleByte = 1;

    HighByteConstants(int32_t vector, const SampleDecoding& luma, const SampleDecoding& chroma)
        : addend(PerComponent(vector, luma.high_byte.addend, chroma.high_byte.addend)),
          multiplier(PerComponent(vector, luma.high_byte.multiplier, chroma.high_byte.multiplier)),
          bias(PerComponent(vector, luma.high_byte.bias, chroma.high_byte.bias)) {}

    // The multiplier and the product are unsigned; the bias brings the
    // product to the signed value, modulo 2^16 as the value fits a word.
    __m256i Values(__m256i samples) const {
        return _mm256_sub_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(samples, addend), multiplier), bias);
    }

    __m256i addend;
    __m256i multiplier;
    __m256i bias;
};

int64_t LoadEight(const uint8_t* at) {
    int64_t eight;
    std::memcpy(&eight, at, sizeof(eight));
    return eight;
}

int32_t LoadFour(const uint8_t* at) {
    int32_t four;
    std::memcpy(&four, at, sizeof(four));
    return four;
}

// The source vectors of one step from pixel x on, laid out as LaneLayout
// says: the first group in both lanes, the first group in the low lane and
// the second in the high one, and the second group in both lanes. Reads
// sixteen luma samples and the chroma samples that cover them, no byte
// beyond them.
template <int32_t kShiftX>
struct StepSources {
    StepSources(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t x) {
        constexpr int kLowHalfDwords = 0x33;   // dwords 0 and 1 of each lane
        constexpr int kHighHalfDwords = 0xCC;  // dwords 2 and 3 of each lane
        constexpr int kHighLane = 0xF0;
        const auto chroma_x = static_cast<uint32_t>(x) >> kShiftX;
        const __m256i first_luma = _mm256_set1_epi64x(LoadEight(luma_row + x));
        const __m256i last_luma = _mm256_set1_epi64x(LoadEight(luma_row + x + kGroupPixels));
        if constexpr (kShiftX == 1) {
            // cb 0-3, cr 0-3, cb 4-7, cr 4-7 in each lane.
            const __m256i chroma = _mm256_unpacklo_epi32(_mm256_set1_epi64x(LoadEight(cb_row + chroma_x)),
                                                         _mm256_set1_epi64x(LoadEight(cr_row + chroma_x)));
            first = _mm256_blend_epi32(first_luma, chroma, kLowHalfDwords);
            last = _mm256_blend_epi32(last_luma, chroma, kHighHalfDwords);
        } else {
            static_assert(kShiftX == 2, "4:2:x and 4:1:1 only");
            // cb 0-3, cr 0-3 in the lower half of each lane.
            const __m128i chroma_half = _mm_unpacklo_epi32(_mm_cvtsi32_si128(LoadFour(cb_row + chroma_x)),
                                                           _mm_cvtsi32_si128(LoadFour(cr_row + chroma_x)));
            const __m256i chroma = _mm256_broadcastq_epi64(chroma_half);
            first = _mm256_blend_epi32(first_luma, chroma, kLowHalfDwords);
            last = _mm256_blend_epi32(last_luma, chroma, kLowHalfDwords);
        }
        middle = _mm256_blend_epi32(first, last, kHighLane);
    }

    __m256i first;
    __m256i middle;
    __m256i last;
};

// The whole steps of a row by the division Constants gives; returns the
// first pixel left to the plain loop.
template <int32_t kShiftX, typename Constants>
int32_t DecodeSteps(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                    const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    static constexpr std::array<VectorBytes, kOutputVectors> kPlacements =
        MakePlacements(kShiftX, Constants::kSampleByte);
    const Constants first_constants(0, luma, chroma);
    const Constants middle_constants(1, luma, chroma);
    const Constants last_constants(2, luma, chroma);
    const __m256i first_placement = Load(kPlacements[0]);
    const __m256i middle_placement = Load(kPlacements[1]);
    const __m256i last_placement = Load(kPlacements[2]);
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
        const StepSources<kShiftX> sources(luma_row, cb_row, cr_row, x);
        auto* out = reinterpret_cast<__m256i*>(pixels + x);
        _mm256_storeu_si256(out, first_constants.Values(_mm256_shuffle_epi8(sources.first, first_placement)));
        _mm256_storeu_si256(out + 1, middle_constants.Values(_mm256_shuffle_epi8(sources.middle, middle_placement)));
        _mm256_storeu_si256(out + 2, last_constants.Values(_mm256_shuffle_epi8(sources.last, last_placement)));
    }
    return x;
}

// The high-byte division where both components have one (8-bit samples
// always do), the word division otherwise.
template <int32_t kShiftX>
void DecodeRowBytesAvx2(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                        const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    const bool high_byte = luma.high_byte.multiplier != 0 && chroma.high_byte.multiplier != 0;
    const int32_t rest =
        high_byte ? DecodeSteps<kShiftX, HighByteConstants>(luma_row, cb_row, cr_row, width, luma, chroma, pixels)
                  : DecodeSteps<kShiftX, WordConstants>(luma_row, cb_row, cr_row, width, luma, chroma, pixels);
    rows::DecodeRowFrom<uint8_t, kShiftX>(luma_row, cb_row, cr_row, rest, width, luma, chroma, pixels);
}

// 4:4:4: eight pixels need 24 bytes, more than a lane holds. Each lane
// then holds a group's eight luma samples and eight cb samples, laid out
// and blended into the three source vectors as above, and a second vector
// holds the step's sixteen cr samples in both lanes; two byte shuffles,
// one of each, joined, make each output vector. The loads are broadcasts
// from memory and the joins blends, so only the shuffles contend.
constexpr int32_t kFullChromaCb = 8;  // where a lane holds its group's cb samples

struct FullChromaPlacements {
    std::array<VectorBytes, kOutputVectors> luma_and_cb;
    std::array<VectorBytes, kOutputVectors> cr;
};

constexpr FullChromaPlacements MakeFullChromaPlacements(int32_t sample_byte) {
    FullChromaPlacements table{};
    for (int32_t vector = 0; vector < kOutputVectors; ++vector) {
        for (int32_t slot = 0; slot < kWordsPerVector; ++slot) {
            const int32_t word = vector * kWordsPerVector + slot;
            const int32_t pixel = word / kComponents;
            const int32_t component = word % kComponents;
            const int32_t in_group = pixel % kGroupPixels;
            const int32_t from_lane = component == 0 ? in_group : kFullChromaCb + in_group;
            table.luma_and_cb[vector][2 * slot + sample_byte] =
                component == 2 ? kZeroByte : static_cast<uint8_t>(from_lane);
            table.cr[vector][2 * slot + sample_byte] = component == 2 ? static_cast<uint8_t>(pixel) : kZeroByte;
            table.luma_and_cb[vector][2 * slot + 1 - sample_byte] = kZeroByte;
            table.cr[vector][2 * slot + 1 - sample_byte] = kZeroByte;
        }
    }
    return table;
}

struct FullChromaSources {
    FullChromaSources(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t x) {
        constexpr int kHighHalfDwords = 0xCC;  // dwords 2 and 3 of each lane
        constexpr int kHighLane = 0xF0;
        first = _mm256_blend_epi32(_mm256_set1_epi64x(LoadEight(luma_row + x)),
                                   _mm256_set1_epi64x(LoadEight(cb_row + x)), kHighHalfDwords);
        last = _mm256_blend_epi32(_mm256_set1_epi64x(LoadEight(luma_row + x + kGroupPixels)),
                                  _mm256_set1_epi64x(LoadEight(cb_row + x + kGroupPixels)), kHighHalfDwords);
        middle = _mm256_blend_epi32(first, last, kHighLane);
        cr = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr_row + x)));
    }

    __m256i first;
    __m256i middle;
    __m256i last;
    __m256i cr;
};

// One output vector's samples, each in its word.
__m256i FullChromaWords(__m256i group, __m256i cr, __m256i luma_and_cb_placement, __m256i cr_placement) {
    return _mm256_or_si256(_mm256_shuffle_epi8(group, luma_and_cb_placement), _mm256_shuffle_epi8(cr, cr_placement));
}

template <typename Constants>
int32_t DecodeFullChromaSteps(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                              const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    static constexpr FullChromaPlacements kPlacements = MakeFullChromaPlacements(Constants::kSampleByte);
    const Constants first_constants(0, luma, chroma);
    const Constants middle_constants(1, luma, chroma);
    const Constants last_constants(2, luma, chroma);
    const __m256i first_placement = Load(kPlacements.luma_and_cb[0]);
    const __m256i middle_placement = Load(kPlacements.luma_and_cb[1]);
    const __m256i last_placement = Load(kPlacements.luma_and_cb[2]);
    const __m256i first_cr_placement = Load(kPlacements.cr[0]);
    const __m256i middle_cr_placement = Load(kPlacements.cr[1]);
    const __m256i last_cr_placement = Load(kPlacements.cr[2]);
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
        const FullChromaSources sources(luma_row, cb_row, cr_row, x);
        auto* out = reinterpret_cast<__m256i*>(pixels + x);
        _mm256_storeu_si256(
            out, first_constants.Values(FullChromaWords(sources.first, sources.cr, first_placement, first_cr_placement)));
        _mm256_storeu_si256(out + 1, middle_constants.Values(FullChromaWords(sources.middle, sources.cr,
                                                                             middle_placement, middle_cr_placement)));
        _mm256_storeu_si256(
            out + 2, last_constants.Values(FullChromaWords(sources.last, sources.cr, last_placement, last_cr_placement)));
    }
    return x;
}

void DecodeRow444Avx2(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                      const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    const bool high_byte = luma.high_byte.multiplier != 0 && chroma.high_byte.multiplier != 0;
    const int32_t rest =
        high_byte ? DecodeFullChromaSteps<HighByteConstants>(luma_row, cb_row, cr_row, width, luma, chroma, pixels)
                  : DecodeFullChromaSteps<WordConstants>(luma_row, cb_row, cr_row, width, luma, chroma, pixels);
    rows::DecodeRowFrom<uint8_t, 0>(luma_row, cb_row, cr_row, rest, width, luma, chroma, pixels);
}

static_assert(kOutputVectors * kWordsPerVector == kStepPixels * kComponents, "the step's pixels fill the vectors");

}  // namespace

void InstallPixelDecodeAvx2(PixelRowKernels& kernels) {
    kernels.decode_row[0][0] = DecodeRow444Avx2;
    kernels.decode_row[0][1] = DecodeRowBytesAvx2<1>;
    kernels.decode_row[0][2] = DecodeRowBytesAvx2<2>;
    InstallPixelDecodeWordsAvx2(kernels);
    InstallPixelDecodeWords444Avx2(kernels);
}

}  // namespace medianfilter::host::x86
