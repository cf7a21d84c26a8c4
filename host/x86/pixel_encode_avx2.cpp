#include <immintrin.h>

#include <array>

#include "host/x86/block_components_avx2.h"
#include "host/x86/pixel_rows_x86.h"
#include "host/x86/pixel_words_avx2.h"

namespace medianfilter::host::x86 {
namespace {

// Encoding of 8-bit 4:2:x samples by blocks of sixteen columns over the one
// or two pixel rows of a chroma row, every sample of a block again from the
// result in 16-bit lanes, as EncodeChromaRow describes: since at this depth
// every sample comes back from its filter value, a pixel the filter kept
// gives its own luma sample back, and a chroma sample whose pixels all kept
// their colour difference averages equal values, which gives it back too.
constexpr int32_t kBlockPixels = kBlockComponentPixels;
constexpr int32_t kLumaWhiteShift = 12;
constexpr int32_t kChromaExtentShift = 11;
constexpr int32_t kProductShift = 15;  // of the rounding multiply
constexpr int kLowHalvesFirst = 0xD8;  // 64-bit blocks 0, 2, 1, 3
constexpr LaneOrder kLumaBytesOrder = MakeBytePixelOrder(0);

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

    [[gnu::always_inline]] __m256i Words(__m256i values) const {
        return FromMagnitudes(_mm256_min_epu16(_mm256_abs_epi16(values), _mm256_set1_epi16(INT16_MAX)), values);
    }

    // Where the scale's signed_word_encoding says that halves taken up
    // give the same samples, the multiply goes on the values themselves.
    [[gnu::always_inline]] __m256i SignedWords(__m256i values) const {
        return _mm256_add_epi16(_mm256_mulhrs_epi16(values, multiplier_), origin_);
    }

    // Magnitudes up to 32767, each with the sign of its word in signs.
    [[gnu::always_inline]] __m256i FromMagnitudes(__m256i magnitudes, __m256i signs) const {
        return _mm256_add_epi16(_mm256_sign_epi16(_mm256_mulhrs_epi16(magnitudes, multiplier_), signs), origin_);
    }

private:
    __m256i multiplier_;
    __m256i origin_;
};

// The sixteen pixels of one row of a block from pixels on, by lanes.
[[gnu::always_inline]] inline LanePixels LoadByLanes(const Pixel* pixels) {
    const auto* vectors = reinterpret_cast<const __m256i*>(pixels);
    return ByLanes(_mm256_loadu_si256(vectors), _mm256_loadu_si256(vectors + 1), _mm256_loadu_si256(vectors + 2));
}

// The blocks of a chroma row of kRows pixel rows, with every constant in a
// register across the row; kSignedLuma where the luma scale has
// signed_word_encoding.
template <int32_t kRows, bool kSignedLuma>
class BlockEncoder {
public:
    BlockEncoder(const SampleScale& luma, const SampleScale& chroma)
        : luma_(luma, kLumaWhiteShift),
          chroma_(chroma, kChromaExtentShift),
          luma_bytes_order_(LoadLaneOrder(kLumaBytesOrder)),
          cb_order_(LoadPixelOrder(1)),
          cr_order_(LoadPixelOrder(2)) {}

    // The block of sixteen columns from the pointers on; rows are width
    // pixels (and samples) apart.
    [[gnu::always_inline]] void Encode(const Pixel* result, int32_t width, uint8_t* luma_row, uint8_t* cb_samples,
                                       uint8_t* cr_samples) const {
        std::array<LanePixels, kRows> lanes;
        for (int32_t row = 0; row < kRows; ++row) {
            lanes[row] = LoadByLanes(result + static_cast<std::ptrdiff_t>(row) * width);
        }
        EncodeLuma(lanes, width, luma_row);
        EncodeChroma(lanes, cb_samples, cr_samples);
    }

private:
    // The sixteen luma samples of each pixel row, packed together.
    [[gnu::always_inline]] void EncodeLuma(const std::array<LanePixels, kRows>& lanes, int32_t width,
                                           uint8_t* luma_row) const {
        // The samples are taken in the order of their slots, and both rows
        // put in pixel order at once, as bytes.
        const __m256i top = LumaWords(ComponentSlotWords<0>(lanes[0]));
        const __m256i bottom = kRows == 2 ? LumaWords(ComponentSlotWords<0>(lanes[kRows - 1])) : top;
        const __m256i in_lanes = _mm256_shuffle_epi8(_mm256_packus_epi16(top, bottom), luma_bytes_order_);
        // Each lane holds eight samples of the top row, then eight of the bottom.
        const __m256i bytes = _mm256_permute4x64_epi64(in_lanes, kLowHalvesFirst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma_row), _mm256_castsi256_si128(bytes));
        if constexpr (kRows == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(luma_row + width), _mm256_extracti128_si256(bytes, 1));
        }
    }

    [[gnu::always_inline]] __m256i LumaWords(__m256i values) const {
        if constexpr (kSignedLuma) {
            return luma_.SignedWords(values);
        } else {
            return luma_.Words(values);
        }
    }

    // The sums of one colour difference over the 2 x kRows pixels under
    // each of the block's eight chroma samples, in 32-bit lanes.
    template <int32_t kComponent>
    [[gnu::always_inline]] __m256i Sums(const std::array<LanePixels, kRows>& lanes, __m256i order) const {
        const __m256i ones = _mm256_set1_epi16(1);
        __m256i sums = _mm256_madd_epi16(ComponentWords<kComponent>(lanes[0], order), ones);
        if constexpr (kRows == 2) {
            sums = _mm256_add_epi32(sums, _mm256_madd_epi16(ComponentWords<kComponent>(lanes[1], order), ones));
        }
        return sums;
    }

    // The block's eight cb and eight cr samples, the rounded averages over
    // 2 x kRows pixels. The sums are packed to words first, saturated: a sum
    // beyond a word means an average beyond 2^13 of either sign, a sample
    // far beyond the range, and its saturated sum gives one beyond it too.
    // A word's magnitude, up to 32768, plus the half of 2^kRows stays below
    // 2^16, so the unsigned shift divides it; the quotient, at most 2^14,
    // needs no clamp before the multiply, which takes the average's sign
    // from the sum.
    [[gnu::always_inline]] void EncodeChroma(const std::array<LanePixels, kRows>& lanes, uint8_t* cb_samples,
                                             uint8_t* cr_samples) const {
        constexpr int16_t kHalf = (1 << kRows) / 2;
        const __m256i sums = _mm256_packs_epi32(Sums<1>(lanes, cb_order_), Sums<2>(lanes, cr_order_));
        const __m256i magnitudes =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_abs_epi16(sums), _mm256_set1_epi16(kHalf)), kRows);
        const __m256i words = chroma_.FromMagnitudes(magnitudes, sums);
        // Each lane holds four cb and four cr samples; cb of both lanes, then
        // cr. An extraction and an unpack bring them together in about half
        // the latency of one 32-bit permute across the lanes.
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m128i in_order =
            _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb_samples), in_order);
        _mm_storeh_pd(reinterpret_cast<double*>(cr_samples), _mm_castsi128_pd(in_order));
    }

    ByteSamples luma_;
    ByteSamples chroma_;
    __m256i luma_bytes_order_;
    __m256i cb_order_;
    __m256i cr_order_;
};

// The whole blocks of a chroma row; returns the first column after them.
template <int32_t kRows, bool kSignedLuma>
int32_t EncodeBlocks(const Pixel* result, int32_t width, const SampleScale& luma, const SampleScale& chroma,
                     uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    const BlockEncoder<kRows, kSignedLuma> encoder(luma, chroma);
    int32_t x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
        encoder.Encode(result + x, width, first_luma_row + x, cb_row + x / 2, cr_row + x / 2);
    }
    return x;
}

template <int32_t kRows>
int32_t EncodeBlocksOfScale(const Pixel* result, int32_t width, const SampleScale& luma, const SampleScale& chroma,
                            uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    return luma.signed_word_encoding
               ? EncodeBlocks<kRows, true>(result, width, luma, chroma, first_luma_row, cb_row, cr_row)
               : EncodeBlocks<kRows, false>(result, width, luma, chroma, first_luma_row, cb_row, cr_row);
}

void EncodeChromaRow420Avx2(const Pixel* result, int32_t rows, int32_t width, const SampleScale& luma,
                            const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    const int32_t x = rows == 2 ? EncodeBlocksOfScale<2>(result, width, luma, chroma, first_luma_row, cb_row, cr_row)
                                : EncodeBlocksOfScale<1>(result, width, luma, chroma, first_luma_row, cb_row, cr_row);
    rows::EncodeChromaRowFrom<uint8_t, 1>(x, result, rows, width, luma, chroma, first_luma_row, cb_row, cr_row);
}

}  // namespace

void InstallPixelEncodeAvx2(PixelRowKernels& kernels) {
    kernels.encode_chroma_row[0][1] = EncodeChromaRow420Avx2;
}

}  // namespace medianfilter::host::x86
