#include <immintrin.h>

#include <array>

#include "host/x86/block_components_avx2.h"
#include "host/x86/pixel_encode_avx2.h"
#include "host/x86/pixel_rows_x86.h"
#include "host/x86/pixel_words_avx2.h"
#include "host/x86/sample_words_avx2.h"

namespace medianfilter::host::x86 {
namespace {

// Encoding of 4:2:x samples by blocks of sixteen columns over the one or
// two pixel rows of a chroma row, every sample of a block again from the
// result in 16-bit lanes, as EncodeChromaRow describes: since at depths
// up to 12 bits every sample comes back from its filter value, a pixel the
// filter kept gives its own luma sample back, and a chroma sample whose
// pixels all kept their colour difference averages equal values, which
// gives it back too. One-byte samples are clipped by the pack to bytes,
// two-byte samples by a clip to max_sample.
constexpr int32_t kBlockPixels = kBlockComponentPixels;
constexpr LaneOrder kLumaBytesOrder = MakeBytePixelOrder(0);

// The blocks of a chroma row of kRows pixel rows, with every constant in a
// register across the row; kSignedLuma where the luma scale has
// signed_word_encoding.
template <typename Sample, int32_t kRows, bool kSignedLuma>
class BlockEncoder {
public:
    BlockEncoder(const SampleScale& luma, const SampleScale& chroma)
        : luma_(luma, kLumaWhiteShift),
          chroma_(chroma, kChromaExtentShift),
          luma_order_(sizeof(Sample) == 1 ? LoadLaneOrder(kLumaBytesOrder) : LoadPixelOrder(0)),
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
        const auto row_bytes = static_cast<std::ptrdiff_t>(width) * static_cast<std::ptrdiff_t>(sizeof(Sample));
        if constexpr (sizeof(Sample) == 1) {
            EncodeLumaBytes(lanes, row_bytes, luma_row);
            EncodeChromaBytes(Averages(lanes), cb_samples, cr_samples);
        } else {
            for (int32_t row = 0; row < kRows; ++row) {
                const __m256i words = luma_.Clipped(LumaWords(ComponentWords<0>(lanes[row], luma_order_)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma_row + row * row_bytes), words);
            }
            EncodeChromaWords(Averages(lanes), cb_samples, cr_samples);
        }
    }

private:
    // The sixteen luma samples of each pixel row, packed together.
    [[gnu::always_inline]] void EncodeLumaBytes(const std::array<LanePixels, kRows>& lanes, std::ptrdiff_t row_bytes,
                                                uint8_t* luma_row) const {
        // The samples are taken in the order of their slots, and both rows
        // put in pixel order at once, as bytes.
        const __m256i top = LumaWords(ComponentSlotWords<0>(lanes[0]));
        const __m256i bottom = kRows == 2 ? LumaWords(ComponentSlotWords<0>(lanes[kRows - 1])) : top;
        const __m256i bytes = BytesInPixelOrder(top, bottom, luma_order_);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma_row), _mm256_castsi256_si128(bytes));
        if constexpr (kRows == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(luma_row + row_bytes), _mm256_extracti128_si256(bytes, 1));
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

    // The block's eight cb and eight cr samples as words, the rounded
    // averages over 2 x kRows pixels, not yet clipped; each lane holds four
    // cb, then four cr. The sums are packed to words first, saturated: a
    // sum beyond a word means an average beyond 2^13 of either sign, a
    // sample far beyond the range at every depth (a colour difference of
    // four extents), and its saturated sum gives one beyond it too. A
    // word's magnitude, up to 32768, plus the half of 2^kRows stays below
    // 2^16, so the unsigned shift divides it; the quotient, at most 2^14,
    // needs no clamp before the multiply, which takes the average's sign
    // from the sum.
    [[gnu::always_inline]] __m256i Averages(const std::array<LanePixels, kRows>& lanes) const {
        constexpr int16_t kHalf = (1 << kRows) / 2;
        const __m256i sums = _mm256_packs_epi32(Sums<1>(lanes, cb_order_), Sums<2>(lanes, cr_order_));
        const __m256i magnitudes =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_abs_epi16(sums), _mm256_set1_epi16(kHalf)), kRows);
        return chroma_.FromMagnitudes(magnitudes, sums);
    }

    // cb of both lanes, then cr. An extraction and an unpack bring them
    // together in about half the latency of one 32-bit permute across the
    // lanes.
    [[gnu::always_inline]] static void EncodeChromaBytes(__m256i words, uint8_t* cb_samples, uint8_t* cr_samples) {
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m128i in_order =
            _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb_samples), in_order);
        _mm_storeh_pd(reinterpret_cast<double*>(cr_samples), _mm_castsi128_pd(in_order));
    }

    [[gnu::always_inline]] void EncodeChromaWords(__m256i words, uint8_t* cb_samples, uint8_t* cr_samples) const {
        const __m256i in_order = _mm256_permute4x64_epi64(chroma_.Clipped(words), kLowHalvesFirst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb_samples), _mm256_castsi256_si128(in_order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr_samples), _mm256_extracti128_si256(in_order, 1));
    }

    WordSamples luma_;
    WordSamples chroma_;
    __m256i luma_order_;
    __m256i cb_order_;
    __m256i cr_order_;
};

// The whole blocks of a chroma row; returns the first column after them.
template <typename Sample, int32_t kRows, bool kSignedLuma>
int32_t EncodeBlocks(const Pixel* result, int32_t width, const SampleScale& luma, const SampleScale& chroma,
                     uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    constexpr auto kSampleBytes = static_cast<int32_t>(sizeof(Sample));
    const BlockEncoder<Sample, kRows, kSignedLuma> encoder(luma, chroma);
    int32_t x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
        encoder.Encode(result + x, width, first_luma_row + x * kSampleBytes, cb_row + x / 2 * kSampleBytes,
                       cr_row + x / 2 * kSampleBytes);
    }
    return x;
}

template <typename Sample, int32_t kRows>
int32_t EncodeBlocksOfScale(const Pixel* result, int32_t width, const SampleScale& luma, const SampleScale& chroma,
                            uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    return luma.signed_word_encoding
               ? EncodeBlocks<Sample, kRows, true>(result, width, luma, chroma, first_luma_row, cb_row, cr_row)
               : EncodeBlocks<Sample, kRows, false>(result, width, luma, chroma, first_luma_row, cb_row, cr_row);
}

template <typename Sample>
void EncodeChromaRow420Avx2(const Pixel* result, int32_t rows, int32_t width, const SampleScale& luma,
                            const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    int32_t x = 0;
    if (WordSamplesServe(luma, kLumaWhiteShift) && WordSamplesServe(chroma, kChromaExtentShift)) {
        x = rows == 2
                ? EncodeBlocksOfScale<Sample, 2>(result, width, luma, chroma, first_luma_row, cb_row, cr_row)
                : EncodeBlocksOfScale<Sample, 1>(result, width, luma, chroma, first_luma_row, cb_row, cr_row);
    }
    rows::EncodeChromaRowFrom<Sample, 1>(x, result, rows, width, luma, chroma, first_luma_row, cb_row, cr_row);
}

// Sixteen samples per step, their largest gathered and compared once at the
// end: a row almost never holds a stray bit, so nothing is gained by
// stopping early.
bool AnyAboveAvx2(const uint8_t* samples, int32_t count, int32_t max_sample) {
    constexpr int32_t kStep = 16;
    constexpr int kAllEqual = -1;
    const __m256i max_words = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(max_sample)));
    __m256i largest = _mm256_setzero_si256();
    int32_t x = 0;
    for (; x + kStep <= count; x += kStep) {
        const auto* at = reinterpret_cast<const __m256i*>(samples + static_cast<std::size_t>(x) * sizeof(uint16_t));
        largest = _mm256_max_epu16(largest, _mm256_loadu_si256(at));
    }
    const __m256i within = _mm256_cmpeq_epi16(_mm256_max_epu16(largest, max_words), max_words);
    return _mm256_movemask_epi8(within) != kAllEqual || rows::AnyAboveFrom(samples, x, count, max_sample);
}

}  // namespace

void InstallPixelEncodeAvx2(PixelRowKernels& kernels) {
    kernels.encode_chroma_row[0][1] = EncodeChromaRow420Avx2<uint8_t>;
    kernels.encode_chroma_row[1][1] = EncodeChromaRow420Avx2<uint16_t>;
    kernels.any_above = AnyAboveAvx2;
    InstallPixelEncode411Avx2(kernels);
    InstallPixelEncode444Avx2(kernels);
}

}  // namespace medianfilter::host::x86
