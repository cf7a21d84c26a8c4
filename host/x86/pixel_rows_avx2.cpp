#include <immintrin.h>

#include <array>
#include <cstring>

#include "host/x86/pixel_rows_x86.h"
#include "host/x86/pixel_words_avx2.h"

namespace medianfilter::host::x86 {
namespace {

constexpr int32_t kInterleavePixels = 8;  // three 16-byte vectors of pixels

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

constexpr int32_t kLumaWhiteShift = 12;
constexpr int32_t kChromaExtentShift = 11;
static_assert(1 << kLumaWhiteShift == kFilterLumaWhite, "the division by white is a shift");
static_assert(1 << kChromaExtentShift == kFilterChromaExtent, "the division by the colour extent is a shift");

// SampleFromFilter of eight values at once, in 32-bit lanes: the products
// stay below 2^31 at every depth (32767 times the 16-bit luma span).
template <int32_t kExtentShift>
__m128i SamplesFromFilter(__m256i values, const SampleScale& scale) {
    const __m256i product = _mm256_mullo_epi32(values, _mm256_set1_epi32(scale.span));
    const __m256i sample =
        _mm256_add_epi32(DivideRoundedByPower(product, kExtentShift), _mm256_set1_epi32(scale.origin));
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

// Eight samples (held as words) stored where keep_words is zero; the
// samples there stay as they are where it is all ones.
template <typename Sample>
void StoreBlended(__m128i samples, __m128i keep_words, uint8_t* row) {
    if constexpr (sizeof(Sample) == 1) {
        __m128i* at = reinterpret_cast<__m128i*>(row);
        const __m128i bytes = _mm_packus_epi16(samples, samples);
        const __m128i keep = _mm_packs_epi16(keep_words, keep_words);
        _mm_storel_epi64(at, _mm_blendv_epi8(bytes, _mm_loadl_epi64(at), keep));
    } else {
        __m128i* at = reinterpret_cast<__m128i*>(row);
        _mm_storeu_si128(at, _mm_blendv_epi8(samples, _mm_loadu_si128(at), keep_words));
    }
}

// Eight pixels at a time, without a branch per pixel: a frame with many
// changes costs no more per block than one with a few.
template <typename Sample>
bool EncodeRowAvx2(const Pixel* decoded, const Pixel* result, int32_t width, const SampleScale& scale,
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
        const __m256i lumas = _mm256_cvtepi16_epi32(Gather(result_parts, 0));
        StoreBlended<Sample>(SamplesFromFilter<kLumaWhiteShift>(lumas, scale), Gather(equal_parts, 0),
                           luma_row + static_cast<std::size_t>(x) * sizeof(Sample));
        MarkChanged(Gather(equal_parts, 1), cb_marks + x);
        MarkChanged(Gather(equal_parts, 2), cr_marks + x);
    }
    return rows::EncodeRowFrom<Sample>(decoded, result, x, width, scale, luma_row, cb_marks, cr_marks) || any;
}

constexpr int32_t kDecodeBlock = 8;  // samples per step, one 32-bit lane each

template <typename Sample>
__m256i LoadSamples(const uint8_t* row) {
    if constexpr (sizeof(Sample) == 1) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)));
    } else {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
    }
}

// The division that made the decoding table, eight samples at once, as a
// multiplication by the divisor's reciprocal in single floats: the
// dividends stay below 2^24, where floats hold them exactly, and a quotient
// that is not whole falls short of the next whole number by at least one
// divisor-th. Half of that, added before truncating, lifts the whole
// quotients that the product leaves just below themselves and tips no
// other, since the product's error is far smaller.
class SampleDivision {
public:
    explicit SampleDivision(const SampleDecoding& decoding)
        : max_sample_(_mm256_set1_epi32(decoding.max_sample)),
          origin_(_mm256_set1_epi32(decoding.origin)),
          half_(_mm256_set1_epi32(decoding.divisor / 2)),
          reciprocal_(_mm256_set1_ps(1.0F / static_cast<float>(decoding.divisor))),
          lift_(_mm256_set1_ps(0.5F / static_cast<float>(decoding.divisor))),
          shift_(_mm_cvtsi32_si128(decoding.shift)) {}

    // Eight samples in 32-bit lanes to their filter values, in 32-bit lanes.
    __m256i Values(__m256i samples) const {
        const __m256i clipped = _mm256_min_epi32(samples, max_sample_);
        const __m256i scaled = _mm256_sll_epi32(_mm256_sub_epi32(clipped, origin_), shift_);
        const __m256i magnitude = _mm256_add_epi32(_mm256_abs_epi32(scaled), half_);
        const __m256i quotient = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(magnitude), reciprocal_), lift_));
        return _mm256_sign_epi32(quotient, scaled);
    }

private:
    __m256i max_sample_;
    __m256i origin_;
    __m256i half_;
    __m256 reciprocal_;
    __m256 lift_;
    __m128i shift_;
};

// Sixteen samples per step, stored with one 256-bit write; eight for what
// is left of a row before its last few.
constexpr int32_t kWideDecodeBlock = 16;
constexpr int32_t kPackedHalvesInOrder = 0xD8;  // 64-bit blocks 0, 2, 1, 3

// Sixteen samples in 16-bit lanes per step, where the decoding has a
// multiplier that is exact for every sample; returns the first sample left
// to the plain loop. Two-byte samples are clipped first, as the table
// clips stray high bits.
template <typename Sample>
int32_t DecodeWords(const uint8_t* row, int32_t count, const SampleDecoding& decoding, int16_t* values) {
    const __m256i origin = _mm256_set1_epi16(static_cast<int16_t>(decoding.origin));
    const __m256i max_sample = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(decoding.max_sample)));
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(decoding.word.multiplier));
    const __m128i pre_shift = _mm_cvtsi32_si128(decoding.word.pre_shift);
    int32_t x = 0;
    for (; x + kWideDecodeBlock <= count; x += kWideDecodeBlock) {
        __m256i samples;
        if constexpr (sizeof(Sample) == 1) {
            samples = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
        } else {
            const auto* at = reinterpret_cast<const __m256i*>(row + static_cast<std::size_t>(x) * sizeof(Sample));
            samples = _mm256_min_epu16(_mm256_loadu_si256(at), max_sample);
        }
        const __m256i offset = _mm256_sub_epi16(samples, origin);
        const __m256i shifted = _mm256_sll_epi16(_mm256_abs_epi16(offset), pre_shift);
        const __m256i magnitude = _mm256_mulhrs_epi16(shifted, multiplier);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + x), _mm256_sign_epi16(magnitude, offset));
    }
    return x;
}

template <typename Sample>
void DecodeSamplesAvx2(const uint8_t* row, int32_t count, const SampleDecoding& decoding, int16_t* values) {
    if (decoding.word.multiplier != 0) {
        const int32_t rest = DecodeWords<Sample>(row, count, decoding, values);
        rows::DecodeSamplesFrom<Sample>(row, rest, count, decoding, values);
        return;
    }
    const SampleDivision division(decoding);
    int32_t x = 0;
    for (; x + kWideDecodeBlock <= count; x += kWideDecodeBlock) {
        const uint8_t* at = row + static_cast<std::size_t>(x) * sizeof(Sample);
        const __m256i first = division.Values(LoadSamples<Sample>(at));
        const __m256i second = division.Values(LoadSamples<Sample>(at + kDecodeBlock * sizeof(Sample)));
        // The pack works within 128-bit halves; the permutation puts the
        // sixteen values back in row order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), kPackedHalvesInOrder);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + x), packed);
    }
    for (; x + kDecodeBlock <= count; x += kDecodeBlock) {
        const uint8_t* at = row + static_cast<std::size_t>(x) * sizeof(Sample);
        const __m256i value = division.Values(LoadSamples<Sample>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x),
                         _mm_packs_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1)));
    }
    rows::DecodeSamplesFrom<Sample>(row, x, count, decoding, values);
}

constexpr int32_t kChromaBlock = 8;  // chroma samples per step

// All ones for each of eight chroma samples none of whose pixels is marked.
template <int32_t kShiftX>
__m128i UnmarkedSamples(const uint8_t* marks) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (kShiftX == 0) {
        return _mm_cmpeq_epi16(_mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks))), zero);
    } else {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks));
        const __m128i either = _mm_and_si128(_mm_or_si128(pairs, _mm_srli_epi16(pairs, 8)), _mm_set1_epi16(0xFF));
        return _mm_cmpeq_epi16(either, zero);
    }
}

// One pixel row's sums of a colour difference under eight chroma samples.
template <int32_t kShiftX>
__m256i CoveredSums(const Pixel* pixels, int32_t component) {
    const auto* vectors = reinterpret_cast<const __m128i*>(pixels);
    const __m128i first[kComponents] = {_mm_loadu_si128(vectors), _mm_loadu_si128(vectors + 1),
                                        _mm_loadu_si128(vectors + 2)};
    if constexpr (kShiftX == 0) {
        return _mm256_cvtepi16_epi32(Gather(first, component));
    } else {
        const __m128i second[kComponents] = {_mm_loadu_si128(vectors + 3), _mm_loadu_si128(vectors + 4),
                                             _mm_loadu_si128(vectors + 5)};
        const __m128i ones = _mm_set1_epi16(1);
        return _mm256_set_m128i(_mm_madd_epi16(Gather(second, component), ones),
                                _mm_madd_epi16(Gather(first, component), ones));
    }
}

// The whole blocks of eight chroma samples of one component; returns the
// first chroma sample left to the plain loop.
template <typename Sample, int32_t kShiftX>
int32_t AverageChromaBlocks(const Pixel* first_row, int32_t rows, int32_t width, const SampleScale& scale,
                            int32_t component, const uint8_t* marks, uint8_t* chroma_row) {
    // rows is one or two, so every whole block divides by a power of two.
    const int32_t count_shift = kShiftX + (rows - 1);
    constexpr int kNoneMarked = 0xFFFF;
    int32_t cx = 0;
    for (; (cx + kChromaBlock) << kShiftX <= width; cx += kChromaBlock) {
        const int32_t begin = cx << kShiftX;
        const __m128i unmarked = UnmarkedSamples<kShiftX>(marks + begin);
        if (_mm_movemask_epi8(unmarked) == kNoneMarked) {
            continue;
        }
        __m256i sums = _mm256_setzero_si256();
        for (int32_t row = 0; row < rows; ++row) {
            const Pixel* pixels = first_row + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + begin;
            sums = _mm256_add_epi32(sums, CoveredSums<kShiftX>(pixels, component));
        }
        const __m256i averages = DivideRoundedByPower(sums, count_shift);
        StoreBlended<Sample>(SamplesFromFilter<kChromaExtentShift>(averages, scale), unmarked,
                             chroma_row + static_cast<std::size_t>(cx) * sizeof(Sample));
    }
    return cx;
}

template <typename Sample, int32_t kShiftX>
void AverageChromaAvx2(const Pixel* first_row, int32_t rows, int32_t width, const SampleScale& scale,
                       const uint8_t* cb_marks, const uint8_t* cr_marks, uint8_t* cb_row, uint8_t* cr_row) {
    const int32_t cb_rest = AverageChromaBlocks<Sample, kShiftX>(first_row, rows, width, scale, 1, cb_marks, cb_row);
    rows::AverageChromaFrom<Sample, kShiftX, &Pixel::cb>(cb_rest, first_row, rows, width, scale, cb_marks, cb_row);
    const int32_t cr_rest = AverageChromaBlocks<Sample, kShiftX>(first_row, rows, width, scale, 2, cr_marks, cr_row);
    rows::AverageChromaFrom<Sample, kShiftX, &Pixel::cr>(cr_rest, first_row, rows, width, scale, cr_marks, cr_row);
}

}  // namespace

void InstallPixelRowsAvx2(PixelRowKernels& kernels) {
    kernels.level = CpuLevel::kAvx2;
    kernels.decode_samples = {DecodeSamplesAvx2<uint8_t>, DecodeSamplesAvx2<uint16_t>};
    kernels.interleave = {InterleaveAvx2<0>, InterleaveAvx2<1>, InterleaveAvx2<2>};
    kernels.encode_row = {EncodeRowAvx2<uint8_t>, EncodeRowAvx2<uint16_t>};
    // 4:1:1 keeps the plain form: its samples cover four pixels each.
    kernels.average_chroma[0][0] = AverageChromaAvx2<uint8_t, 0>;
    kernels.average_chroma[0][1] = AverageChromaAvx2<uint8_t, 1>;
    kernels.average_chroma[1][0] = AverageChromaAvx2<uint16_t, 0>;
    kernels.average_chroma[1][1] = AverageChromaAvx2<uint16_t, 1>;
    InstallPixelDecodeAvx2(kernels);
    InstallPixelEncodeAvx2(kernels);
}

}  // namespace medianfilter::host::x86
