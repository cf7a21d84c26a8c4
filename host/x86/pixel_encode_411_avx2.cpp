#include <immintrin.h>

#include <cstring>

#include "host/x86/block_components_avx2.h"
#include "host/x86/pixel_encode_avx2.h"
#include "host/x86/sample_words_avx2.h"

namespace medianfilter::host::x86 {
namespace {

// Encoding of 8-bit 4:1:1 samples (NTSC DV) by pairs of blocks, 32 columns,
// every sample again from the result, as EncodeChromaRow describes. The
// exactness is argued as for the 4:2:x encoding, whose two-row averages
// are over four pixels too; here they are four pixels of one row. No
// layout has two pixel rows under a 4:1:1 chroma row, so such rows go the
// plain way.
constexpr int32_t kBlockPixels = kBlockComponentPixels;
constexpr int32_t kPairPixels = 2 * kBlockPixels;
constexpr int32_t kCoveredShift = 2;  // four pixels to a chroma sample
constexpr int32_t kChromaOfBlock = kBlockPixels >> kCoveredShift;
constexpr LaneOrder kLumaBytesOrder = MakeBytePixelOrder(0);

// kSignedLuma where the luma scale has signed_word_encoding.
template <bool kSignedLuma>
class PairEncoder {
public:
    PairEncoder(const SampleScale& luma, const SampleScale& chroma)
        : luma_(luma, kLumaWhiteShift),
          chroma_(chroma, kChromaExtentShift),
          luma_order_(LoadLaneOrder(kLumaBytesOrder)),
          cb_order_(LoadPixelOrder(1)),
          cr_order_(LoadPixelOrder(2)) {}

    // The 32 columns from the pointers on: 32 luma samples, eight cb and eight cr.
    [[gnu::always_inline]] void Encode(const Pixel* result, uint8_t* luma_row, uint8_t* cb_samples,
                                       uint8_t* cr_samples) const {
        const LanePixels first = LoadByLanes(result);
        const LanePixels second = LoadByLanes(result + kBlockPixels);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma_row), LumaBytes(first, second));
        const __m128i chroma = ChromaBytes(first, second);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb_samples), chroma);
        _mm_storeh_pd(reinterpret_cast<double*>(cr_samples), _mm_castsi128_pd(chroma));
    }

    // Sixteen columns, one block taken as both of a pair: sixteen luma
    // samples, four cb and four cr.
    [[gnu::always_inline]] void EncodeBlock(const Pixel* result, uint8_t* luma_row, uint8_t* cb_samples,
                                            uint8_t* cr_samples) const {
        constexpr int kCrOfFirst = 2;  // the 32-bit lane where the first block's cr begins
        const LanePixels block = LoadByLanes(result);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma_row), _mm256_castsi256_si128(LumaBytes(block, block)));
        const __m128i chroma = ChromaBytes(block, block);
        const int32_t cb = _mm_cvtsi128_si32(chroma);
        const int32_t cr = _mm_extract_epi32(chroma, kCrOfFirst);
        std::memcpy(cb_samples, &cb, sizeof(cb));
        std::memcpy(cr_samples, &cr, sizeof(cr));
    }

private:
    [[gnu::always_inline]] __m256i LumaWords(__m256i values) const {
        if constexpr (kSignedLuma) {
            return luma_.SignedWords(values);
        } else {
            return luma_.Words(values);
        }
    }

    [[gnu::always_inline]] __m256i LumaBytes(const LanePixels& first, const LanePixels& second) const {
        return BytesInPixelOrder(LumaWords(ComponentSlotWords<0>(first)), LumaWords(ComponentSlotWords<0>(second)),
                                 luma_order_);
    }

    // The sums of one colour difference over each four pixels of a pair in
    // 32-bit lanes: the low lane holds those of chroma samples 0, 1, 4 and
    // 5, the high lane those of 2, 3, 6 and 7.
    template <int32_t kComponent>
    [[gnu::always_inline]] static __m256i Sums(const LanePixels& first, const LanePixels& second, __m256i order) {
        const __m256i ones = _mm256_set1_epi16(1);
        return _mm256_hadd_epi32(_mm256_madd_epi16(ComponentWords<kComponent>(first, order), ones),
                                 _mm256_madd_epi16(ComponentWords<kComponent>(second, order), ones));
    }

    // The pair's eight cb samples, then its eight cr, the rounded averages
    // over four pixels, packed to words first as the 4:2:x encoding packs
    // its sums. An unpack of the two lanes' pairs of samples puts them in
    // order.
    [[gnu::always_inline]] __m128i ChromaBytes(const LanePixels& first, const LanePixels& second) const {
        constexpr int16_t kHalf = (1 << kCoveredShift) / 2;
        const __m256i sums =
            _mm256_packs_epi32(Sums<1>(first, second, cb_order_), Sums<2>(first, second, cr_order_));
        const __m256i magnitudes =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_abs_epi16(sums), _mm256_set1_epi16(kHalf)), kCoveredShift);
        const __m256i words = chroma_.FromMagnitudes(magnitudes, sums);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        return _mm_unpacklo_epi16(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
    }

    WordSamples luma_;
    WordSamples chroma_;
    __m256i luma_order_;
    __m256i cb_order_;
    __m256i cr_order_;
};

// The whole pairs of a row, then a whole block if one is left; returns the
// first column after them.
template <bool kSignedLuma>
int32_t EncodePairs(const Pixel* result, int32_t width, const SampleScale& luma, const SampleScale& chroma,
                    uint8_t* luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    const PairEncoder<kSignedLuma> encoder(luma, chroma);
    int32_t x = 0;
    for (; x + kPairPixels <= width; x += kPairPixels) {
        encoder.Encode(result + x, luma_row + x, cb_row + (x >> kCoveredShift), cr_row + (x >> kCoveredShift));
    }
    if (x + kBlockPixels <= width) {
        encoder.EncodeBlock(result + x, luma_row + x, cb_row + (x >> kCoveredShift), cr_row + (x >> kCoveredShift));
        x += kBlockPixels;
    }
    return x;
}

void EncodeChromaRow411Avx2(const Pixel* result, int32_t rows, int32_t width, const SampleScale& luma,
                            const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    int32_t x = 0;
    if (rows == 1 && WordSamplesServe(luma, kLumaWhiteShift) && WordSamplesServe(chroma, kChromaExtentShift)) {
        x = luma.signed_word_encoding
                ? EncodePairs<true>(result, width, luma, chroma, first_luma_row, cb_row, cr_row)
                : EncodePairs<false>(result, width, luma, chroma, first_luma_row, cb_row, cr_row);
    }
    rows::EncodeChromaRowFrom<uint8_t, kCoveredShift>(x, result, rows, width, luma, chroma, first_luma_row, cb_row,
                                                      cr_row);
}

static_assert(kChromaOfBlock == 4, "a block covers four chroma samples, stored as one 32-bit word");

}  // namespace

void InstallPixelEncode411Avx2(PixelRowKernels& kernels) {
    kernels.encode_chroma_row[0][kCoveredShift] = EncodeChromaRow411Avx2;
}

}  // namespace medianfilter::host::x86
