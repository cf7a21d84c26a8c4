#include <immintrin.h>

#include <array>
#include <cstring>

#include "host/x86/pixel_rows_x86.h"

namespace medianfilter::host::x86 {
namespace {

constexpr int32_t kInterleavePixels = 8;  // three 16-byte vectors of pixels
constexpr int32_t kComponents = 3;
constexpr int32_t kWordsPerVector = 8;
constexpr uint8_t kZeroByte = 0x80;  // a byte shuffle index that yields zero

// Byte shuffles that place one component's words (luma, cb or cr of eight
// pixels, the chroma words spread by the horizontal shift) into the output
// vector part of the eight interleaved pixels.
using ShuffleTable = std::array<std::array<std::array<uint8_t, 16>, kComponents>, kComponents>;

constexpr ShuffleTable MakeShuffles(int32_t shift_x) {
    ShuffleTable table{};
    for (int32_t part = 0; part < kComponents; ++part) {
        for (int32_t component = 0; component < kComponents; ++component) {
            for (int32_t slot = 0; slot < kWordsPerVector; ++slot) {
                const int32_t word = part * kWordsPerVector + slot;
                const int32_t pixel = word / kComponents;
                const bool ours = word % kComponents == component;
                const int32_t source = component == 0 ? pixel : pixel >> shift_x;
                table[part][component][2 * slot] = ours ? static_cast<uint8_t>(2 * source) : kZeroByte;
                table[part][component][2 * slot + 1] = ours ? static_cast<uint8_t>(2 * source + 1) : kZeroByte;
            }
        }
    }
    return table;
}

template <int32_t kShiftX>
constexpr ShuffleTable kShuffles = MakeShuffles(kShiftX);

// The chroma words that cover eight pixels from pixel x on: 8 >> shift of them.
template <int32_t kShiftX>
__m128i LoadChroma(const int16_t* chroma, int32_t x) {
    const int16_t* first = chroma + (x >> kShiftX);
    if constexpr (kShiftX == 0) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    } else if constexpr (kShiftX == 1) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
    } else {
        int32_t two;
        std::memcpy(&two, first, sizeof(two));
        return _mm_cvtsi32_si128(two);
    }
}

__m128i Shuffle(__m128i words, const std::array<uint8_t, 16>& indices) {
    return _mm_shuffle_epi8(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices.data())));
}

template <int32_t kShiftX>
void InterleaveAvx2(const int16_t* luma, const int16_t* cb, const int16_t* cr, int32_t width, Pixel* pixels) {
    const ShuffleTable& shuffles = kShuffles<kShiftX>;
    int32_t x = 0;
    for (; x + kInterleavePixels <= width; x += kInterleavePixels) {
        const __m128i words[kComponents] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x)),
                                            LoadChroma<kShiftX>(cb, x), LoadChroma<kShiftX>(cr, x)};
        auto* out = reinterpret_cast<__m128i*>(pixels + x);
        for (int32_t part = 0; part < kComponents; ++part) {
            const __m128i vector = _mm_or_si128(
                Shuffle(words[0], shuffles[part][0]),
                _mm_or_si128(Shuffle(words[1], shuffles[part][1]), Shuffle(words[2], shuffles[part][2])));
            _mm_storeu_si128(out + part, vector);
        }
    }
    rows::InterleaveFrom<kShiftX>(luma, cb, cr, x, width, pixels);
}

// The reverse: shuffles that gather one component's words of eight
// interleaved pixels from each of the three vectors that hold them.
using GatherTable = std::array<std::array<std::array<uint8_t, 16>, kComponents>, kComponents>;

constexpr GatherTable MakeGathers() {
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

constexpr GatherTable kGathers = MakeGathers();

__m128i Gather(const __m128i* parts, int32_t component) {
    return _mm_or_si128(Shuffle(parts[0], kGathers[component][0]),
                        _mm_or_si128(Shuffle(parts[1], kGathers[component][1]),
                                     Shuffle(parts[2], kGathers[component][2])));
}

constexpr int32_t kHalfWhite = kFilterLumaWhite / 2;
constexpr int32_t kWhiteShift = 12;
static_assert(1 << kWhiteShift == kFilterLumaWhite, "the division by white is a shift");

// LumaSampleFromFilter of eight lumas at once, in 32-bit lanes: the
// products stay below 2^31 at every depth (32767 times the 16-bit span).
__m128i LumaSamples(__m128i lumas, const LumaScale& scale) {
    const __m256i product = _mm256_mullo_epi32(_mm256_cvtepi16_epi32(lumas), _mm256_set1_epi32(scale.span));
    const __m256i magnitude =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(product), _mm256_set1_epi32(kHalfWhite)), kWhiteShift);
    const __m256i sample = _mm256_add_epi32(_mm256_sign_epi32(magnitude, product), _mm256_set1_epi32(scale.black));
    const __m256i clipped = _mm256_min_epi32(_mm256_max_epi32(sample, _mm256_setzero_si256()),
                                             _mm256_set1_epi32(scale.max_sample));
    return _mm_packus_epi32(_mm256_castsi256_si128(clipped), _mm256_extracti128_si256(clipped, 1));
}

// The byte 1 for every pixel whose word differs, from words that are all
// ones where they are equal.
void MarkChanged(__m128i equal_words, uint8_t* marks) {
    const __m128i changed = _mm_andnot_si128(_mm_packs_epi16(equal_words, equal_words), _mm_set1_epi8(1));
    __m128i* at = reinterpret_cast<__m128i*>(marks);
    _mm_storel_epi64(at, _mm_or_si128(_mm_loadl_epi64(at), changed));
}

template <typename Sample>
void StoreLumas(__m128i samples, __m128i equal_words, uint8_t* row) {
    if constexpr (sizeof(Sample) == 1) {
        __m128i* at = reinterpret_cast<__m128i*>(row);
        const __m128i bytes = _mm_packus_epi16(samples, samples);
        const __m128i keep = _mm_packs_epi16(equal_words, equal_words);
        _mm_storel_epi64(at, _mm_blendv_epi8(bytes, _mm_loadl_epi64(at), keep));
    } else {
        __m128i* at = reinterpret_cast<__m128i*>(row);
        _mm_storeu_si128(at, _mm_blendv_epi8(samples, _mm_loadu_si128(at), equal_words));
    }
}

// Eight pixels at a time, without a branch per pixel: a frame with many
// changes costs no more per block than one with a few.
template <typename Sample>
bool EncodeRowAvx2(const Pixel* decoded, const Pixel* result, int32_t width, const LumaScale& scale,
                   uint8_t* luma_row, uint8_t* cb_marks, uint8_t* cr_marks) {
    bool any = false;
    int32_t x = 0;
    for (; x + kInterleavePixels <= width; x += kInterleavePixels) {
        const auto* before = reinterpret_cast<const __m128i*>(decoded + x);
        const auto* after = reinterpret_cast<const __m128i*>(result + x);
        const __m128i result_parts[kComponents] = {_mm_loadu_si128(after), _mm_loadu_si128(after + 1),
                                                   _mm_loadu_si128(after + 2)};
        const __m128i equal_parts[kComponents] = {_mm_cmpeq_epi16(_mm_loadu_si128(before), result_parts[0]),
                                                  _mm_cmpeq_epi16(_mm_loadu_si128(before + 1), result_parts[1]),
                                                  _mm_cmpeq_epi16(_mm_loadu_si128(before + 2), result_parts[2])};
        constexpr int kAllEqual = 0xFFFF;
        if (_mm_movemask_epi8(_mm_and_si128(equal_parts[0], _mm_and_si128(equal_parts[1], equal_parts[2]))) ==
            kAllEqual) {
            continue;
        }
        any = true;
        StoreLumas<Sample>(LumaSamples(Gather(result_parts, 0), scale), Gather(equal_parts, 0),
                           luma_row + static_cast<std::size_t>(x) * sizeof(Sample));
        MarkChanged(Gather(equal_parts, 1), cb_marks + x);
        MarkChanged(Gather(equal_parts, 2), cr_marks + x);
    }
    return rows::EncodeRowFrom<Sample>(decoded, result, x, width, scale, luma_row, cb_marks, cr_marks) || any;
}

}  // namespace

void InstallPixelRowsAvx2(PixelRowKernels& kernels) {
    kernels.level = CpuLevel::kAvx2;
    kernels.interleave = {InterleaveAvx2<0>, InterleaveAvx2<1>, InterleaveAvx2<2>};
    kernels.encode_row = {EncodeRowAvx2<uint8_t>, EncodeRowAvx2<uint16_t>};
}

}  // namespace medianfilter::host::x86
