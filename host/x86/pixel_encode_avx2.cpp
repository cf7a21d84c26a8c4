#include <immintrin.h>

#include <array>

#include "host/x86/pixel_rows_x86.h"
#include "host/x86/pixel_words_avx2.h"

namespace medianfilter::host::x86 {
namespace {

// Encoding of 8-bit 4:2:x samples by blocks of sixteen columns over the one
// or two pixel rows of a chroma row: one comparison of the block's pixels
// passes over a block the filter left alone, the common case; in any other
// block every luma sample, and every chroma sample if a colour difference
// changed, is encoded again in 16-bit lanes. Where the filter kept a pixel
// that gives its own sample back, since at this depth every sample comes
// back from its filter value, so no sample needs a mark of its own.
constexpr int32_t kBlockPixels = 16;
constexpr int32_t kHalfPixels = 8;
constexpr int32_t kVectors = 3;  // sixteen pixels of 6 bytes are 3 x 32 bytes
constexpr int32_t kVectorWords = 16;
constexpr int32_t kLaneWords = 8;
constexpr int32_t kLumaWhiteShift = 12;
constexpr int32_t kChromaExtentShift = 11;
constexpr int32_t kProductShift = 15;  // of the rounding multiply
constexpr uint32_t kAllBytes = 0xFFFFFFFFU;

using VectorBytes = std::array<uint8_t, 32>;

// Filter values in words to samples in words, SampleFromFilter without the
// clipping, which packing to bytes does: the span over the extent, a power
// of two, is span * 2^(15 - extent_shift) / 2^15, which the rounding
// multiply takes to nearest, halves up, so it works on magnitudes. The one
// magnitude that does not fit, 32768, is taken as 32767: both go beyond
// the range and are clipped alike. One-byte samples have spans below 2^8,
// so the multiplier, at most span * 16, fits a word.
class ByteSamples {
public:
    ByteSamples(const SampleScale& scale, int32_t extent_shift)
        : multiplier_(_mm256_set1_epi16(static_cast<int16_t>(scale.span << (kProductShift - extent_shift)))),
          origin_(_mm256_set1_epi16(static_cast<int16_t>(scale.origin))) {}

    __m256i Words(__m256i values) const {
        const __m256i magnitude = _mm256_min_epu16(_mm256_abs_epi16(values), _mm256_set1_epi16(INT16_MAX));
        return _mm256_add_epi16(_mm256_sign_epi16(_mm256_mulhrs_epi16(magnitude, multiplier_), values), origin_);
    }

private:
    __m256i multiplier_;
    __m256i origin_;
};

// Byte shuffles that bring the luma samples of sixteen pixels into pixel
// order from the three vectors' samples packed to bytes: the first two
// vectors' packed together, the last one's packed with itself. Each lane
// places the pixels whose luma it holds; the two lanes are joined after.
struct LumaPlacement {
    VectorBytes from_first_two{};
    VectorBytes from_last{};
};

constexpr LumaPlacement MakeLumaPlacement() {
    LumaPlacement placement{};
    for (std::size_t i = 0; i < placement.from_last.size(); ++i) {
        placement.from_first_two[i] = kZeroByte;
        placement.from_last[i] = kZeroByte;
    }
    for (int32_t pixel = 0; pixel < kBlockPixels; ++pixel) {
        const int32_t word = pixel * kComponents;
        const int32_t vector = word / kVectorWords;
        const int32_t lane = (word % kVectorWords) / kLaneWords;
        const int32_t in_lane = word % kLaneWords;
        const auto at = static_cast<std::size_t>(lane * kVectorWords + pixel);
        if (vector < 2) {
            placement.from_first_two[at] = static_cast<uint8_t>(vector * kLaneWords + in_lane);
        } else {
            placement.from_last[at] = static_cast<uint8_t>(in_lane);
        }
    }
    return placement;
}

constexpr LumaPlacement kLumaPlacement = MakeLumaPlacement();

// The bits of a byte mask of each vector that fall on luma words.
constexpr std::array<uint32_t, kVectors> MakeLumaBits() {
    std::array<uint32_t, kVectors> bits{};
    for (int32_t vector = 0; vector < kVectors; ++vector) {
        for (int32_t byte = 0; byte < 2 * kVectorWords; ++byte) {
            if ((vector * kVectorWords + byte / 2) % kComponents == 0) {
                bits[vector] |= 1U << byte;
            }
        }
    }
    return bits;
}

constexpr std::array<uint32_t, kVectors> kLumaBits = MakeLumaBits();

__m256i Load(const VectorBytes& bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

const __m256i* Vectors(const Pixel* pixels) {
    return reinterpret_cast<const __m256i*>(pixels);
}

// The sixteen luma samples of one pixel row of a block.
void EncodeLuma(const Pixel* result, const ByteSamples& luma, __m256i from_first_two, __m256i from_last,
                uint8_t* samples) {
    const __m256i* vectors = Vectors(result);
    const __m256i first_two = _mm256_packus_epi16(luma.Words(_mm256_loadu_si256(vectors)),
                                                  luma.Words(_mm256_loadu_si256(vectors + 1)));
    const __m256i last_words = luma.Words(_mm256_loadu_si256(vectors + 2));
    const __m256i last = _mm256_packus_epi16(last_words, last_words);
    const __m256i placed =
        _mm256_or_si256(_mm256_shuffle_epi8(first_two, from_first_two), _mm256_shuffle_epi8(last, from_last));
    const __m128i bytes = _mm_or_si128(_mm256_castsi256_si128(placed), _mm256_extracti128_si256(placed, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples), bytes);
}

// The sums of cb and of cr over the two pixels under each of the block's
// eight chroma samples, in one pixel row.
struct ChromaSums {
    __m256i cb;
    __m256i cr;
};

ChromaSums RowSums(const Pixel* result) {
    const auto* vectors = reinterpret_cast<const __m128i*>(result);
    const __m128i ones = _mm_set1_epi16(1);
    __m128i cb[2], cr[2];
    for (int32_t half = 0; half < 2; ++half) {
        const __m128i parts[kComponents] = {_mm_loadu_si128(vectors + kComponents * half),
                                            _mm_loadu_si128(vectors + kComponents * half + 1),
                                            _mm_loadu_si128(vectors + kComponents * half + 2)};
        cb[half] = _mm_madd_epi16(Gather(parts, 1), ones);
        cr[half] = _mm_madd_epi16(Gather(parts, 2), ones);
    }
    return ChromaSums{_mm256_set_m128i(cb[1], cb[0]), _mm256_set_m128i(cr[1], cr[0])};
}

// The block's eight cb and eight cr samples, the rounded averages over
// 2 x rows pixels.
void EncodeChroma(const Pixel* result, int32_t rows, int32_t width, const ByteSamples& chroma, uint8_t* cb_samples,
                  uint8_t* cr_samples) {
    ChromaSums sums = RowSums(result);
    if (rows == 2) {
        const ChromaSums second = RowSums(result + width);
        sums.cb = _mm256_add_epi32(sums.cb, second.cb);
        sums.cr = _mm256_add_epi32(sums.cr, second.cr);
    }
    // 2 x rows pixels: a shift by rows. The averages fit in words again.
    const __m256i averages =
        _mm256_packs_epi32(DivideRoundedByPower(sums.cb, rows), DivideRoundedByPower(sums.cr, rows));
    const __m256i words = chroma.Words(averages);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    // Each lane holds four cb and four cr samples; cb of both lanes, then cr.
    const __m128i in_order = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb_samples), in_order);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr_samples), _mm_unpackhi_epi64(in_order, in_order));
}

// Where decoding and the result agree over every row of a block: the
// byte masks of equal words of each vector.
struct BlockEquality {
    uint32_t first, middle, last;

    bool Everywhere() const { return (first & middle & last) == kAllBytes; }
    bool InChroma() const {
        return ((first | kLumaBits[0]) & (middle | kLumaBits[1]) & (last | kLumaBits[2])) == kAllBytes;
    }
};

__m256i EqualWords(const Pixel* decoded, const Pixel* result, int32_t vector) {
    return _mm256_cmpeq_epi16(_mm256_loadu_si256(Vectors(decoded) + vector),
                              _mm256_loadu_si256(Vectors(result) + vector));
}

BlockEquality Compare(const Pixel* decoded, const Pixel* result, int32_t rows, int32_t width) {
    __m256i first = EqualWords(decoded, result, 0);
    __m256i middle = EqualWords(decoded, result, 1);
    __m256i last = EqualWords(decoded, result, 2);
    if (rows == 2) {
        first = _mm256_and_si256(first, EqualWords(decoded + width, result + width, 0));
        middle = _mm256_and_si256(middle, EqualWords(decoded + width, result + width, 1));
        last = _mm256_and_si256(last, EqualWords(decoded + width, result + width, 2));
    }
    return BlockEquality{static_cast<uint32_t>(_mm256_movemask_epi8(first)),
                         static_cast<uint32_t>(_mm256_movemask_epi8(middle)),
                         static_cast<uint32_t>(_mm256_movemask_epi8(last))};
}

// The columns from x on, fewer than a block, by the plain forms.
void EncodeTail(const Pixel* decoded, const Pixel* result, int32_t x, int32_t rows, int32_t width,
                const SampleScale& luma, const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row,
                uint8_t* cr_row, uint8_t* cb_marks, uint8_t* cr_marks) {
    bool any = false;
    for (int32_t row = 0; row < rows; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        any = rows::EncodeRowFrom<uint8_t>(decoded + at, result + at, x, width, luma, first_luma_row + at, cb_marks,
                                           cr_marks) ||
              any;
    }
    if (!any) {
        return;
    }
    rows::AverageChromaFrom<uint8_t, 1, &Pixel::cb>(x / 2, result, rows, width, chroma, cb_marks, cb_row);
    rows::AverageChromaFrom<uint8_t, 1, &Pixel::cr>(x / 2, result, rows, width, chroma, cr_marks, cr_row);
    for (int32_t column = x; column < width; ++column) {
        cb_marks[column] = 0;
        cr_marks[column] = 0;
    }
}

void EncodeChromaRow420Avx2(const Pixel* decoded, const Pixel* result, int32_t rows, int32_t width,
                            const SampleScale& luma, const SampleScale& chroma, uint8_t* first_luma_row,
                            uint8_t* cb_row, uint8_t* cr_row, uint8_t* cb_marks, uint8_t* cr_marks) {
    const ByteSamples luma_samples(luma, kLumaWhiteShift);
    const ByteSamples chroma_samples(chroma, kChromaExtentShift);
    const __m256i from_first_two = Load(kLumaPlacement.from_first_two);
    const __m256i from_last = Load(kLumaPlacement.from_last);
    int32_t x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
        const BlockEquality equal = Compare(decoded + x, result + x, rows, width);
        if (equal.Everywhere()) {
            continue;
        }
        for (int32_t row = 0; row < rows; ++row) {
            const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + x;
            EncodeLuma(result + at, luma_samples, from_first_two, from_last, first_luma_row + at);
        }
        if (!equal.InChroma()) {
            EncodeChroma(result + x, rows, width, chroma_samples, cb_row + x / 2, cr_row + x / 2);
        }
    }
    EncodeTail(decoded, result, x, rows, width, luma, chroma, first_luma_row, cb_row, cr_row, cb_marks, cr_marks);
}

static_assert(kHalfPixels * 2 == kBlockPixels && kHalfPixels == kWordsPerVector,
              "a block's chroma is summed over two halves of eight pixels");
static_assert(kVectors * kVectorWords == kBlockPixels * kComponents, "a block's pixels fill the vectors");

}  // namespace

void InstallPixelEncodeAvx2(PixelRowKernels& kernels) {
    kernels.encode_chroma_row[0][1] = EncodeChromaRow420Avx2;
}

}  // namespace medianfilter::host::x86
