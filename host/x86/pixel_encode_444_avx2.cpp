#include <immintrin.h>

#include <array>

#include "host/x86/block_components_avx2.h"
#include "host/x86/pixel_encode_avx2.h"
#include "host/x86/sample_words_avx2.h"

namespace medianfilter::host::x86 {
namespace {

// Encoding of 4:4:4 samples, every sample again from the result, as
// EncodeChromaRow describes: a chroma sample covers one pixel, so it is
// that pixel's colour difference as a sample, taken like luma. One-byte
// samples go by pairs of blocks, 32 columns, each component packed as the
// 4:2:x form packs two rows of luma and stored at once; two-byte samples
// by blocks, each component sixteen words clipped to max_sample. No layout
// has two pixel rows under a 4:4:4 chroma row, so such rows go the plain
// way.
constexpr int32_t kBlockPixels = kBlockComponentPixels;

template <typename Sample>
__m256i LoadComponentOrder(int32_t component) {
    if constexpr (sizeof(Sample) == 1) {
        constexpr std::array<LaneOrder, kComponents> kByteOrders = {MakeBytePixelOrder(0), MakeBytePixelOrder(1),
                                                                    MakeBytePixelOrder(2)};
        return LoadLaneOrder(kByteOrders[static_cast<std::size_t>(component)]);
    } else {
        return LoadPixelOrder(component);
    }
}

// kSignedLuma where the luma scale has signed_word_encoding; no chroma
// scale has it, as halves of colour differences are taken away from zero.
template <typename Sample, bool kSignedLuma>
class Encoder444 {
public:
    static constexpr int32_t kColumns = sizeof(Sample) == 1 ? 2 * kBlockPixels : kBlockPixels;

    Encoder444(const SampleScale& luma, const SampleScale& chroma)
        : luma_(luma, kLumaWhiteShift),
          chroma_(chroma, kChromaExtentShift),
          orders_{LoadComponentOrder<Sample>(0), LoadComponentOrder<Sample>(1), LoadComponentOrder<Sample>(2)} {}

    // The kColumns columns from the pointers on.
    [[gnu::always_inline]] void Encode(const Pixel* result, uint8_t* luma_row, uint8_t* cb_row,
                                       uint8_t* cr_row) const {
        const LanePixels first = LoadByLanes(result);
        if constexpr (sizeof(Sample) == 1) {
            const LanePixels second = LoadByLanes(result + kBlockPixels);
            Store(luma_row, PairBytes<0>(first, second));
            Store(cb_row, PairBytes<1>(first, second));
            Store(cr_row, PairBytes<2>(first, second));
        } else {
            Store(luma_row, luma_.Clipped(Words<0>(ComponentWords<0>(first, orders_[0]))));
            Store(cb_row, chroma_.Clipped(Words<1>(ComponentWords<1>(first, orders_[1]))));
            Store(cr_row, chroma_.Clipped(Words<2>(ComponentWords<2>(first, orders_[2]))));
        }
    }

    // Sixteen columns of one-byte samples, one block taken as both of a pair.
    [[gnu::always_inline]] void EncodeBlock(const Pixel* result, uint8_t* luma_row, uint8_t* cb_row,
                                            uint8_t* cr_row) const {
        static_assert(sizeof(Sample) == 1, "two-byte samples go by blocks anyway");
        const LanePixels block = LoadByLanes(result);
        StoreLow(luma_row, PairBytes<0>(block, block));
        StoreLow(cb_row, PairBytes<1>(block, block));
        StoreLow(cr_row, PairBytes<2>(block, block));
    }

private:
    template <int32_t kComponent>
    [[gnu::always_inline]] __m256i Words(__m256i values) const {
        if constexpr (kComponent != 0) {
            return chroma_.Words(values);
        } else if constexpr (kSignedLuma) {
            return luma_.SignedWords(values);
        } else {
            return luma_.Words(values);
        }
    }

    template <int32_t kComponent>
    [[gnu::always_inline]] __m256i PairBytes(const LanePixels& first, const LanePixels& second) const {
        return BytesInPixelOrder(Words<kComponent>(ComponentSlotWords<kComponent>(first)),
                                 Words<kComponent>(ComponentSlotWords<kComponent>(second)), orders_[kComponent]);
    }

    [[gnu::always_inline]] static void Store(uint8_t* row, __m256i samples) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), samples);
    }

    [[gnu::always_inline]] static void StoreLow(uint8_t* row, __m256i samples) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(samples));
    }

    WordSamples luma_;
    WordSamples chroma_;
    __m256i orders_[kComponents];
};

// The whole steps of a row (for one-byte samples then a whole block, if
// one is left); returns the first column after them.
template <typename Sample, bool kSignedLuma>
int32_t EncodeColumns(const Pixel* result, int32_t width, const SampleScale& luma, const SampleScale& chroma,
                      uint8_t* luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    using Encoder = Encoder444<Sample, kSignedLuma>;
    constexpr auto kSampleBytes = static_cast<int32_t>(sizeof(Sample));
    const Encoder encoder(luma, chroma);
    int32_t x = 0;
    for (; x + Encoder::kColumns <= width; x += Encoder::kColumns) {
        const int32_t at = x * kSampleBytes;
        encoder.Encode(result + x, luma_row + at, cb_row + at, cr_row + at);
    }
    if constexpr (sizeof(Sample) == 1) {
        if (x + kBlockPixels <= width) {
            encoder.EncodeBlock(result + x, luma_row + x, cb_row + x, cr_row + x);
            x += kBlockPixels;
        }
    }
    return x;
}

template <typename Sample>
void EncodeChromaRow444Avx2(const Pixel* result, int32_t rows, int32_t width, const SampleScale& luma,
                            const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    int32_t x = 0;
    if (rows == 1 && WordSamplesServe(luma, kLumaWhiteShift) && WordSamplesServe(chroma, kChromaExtentShift)) {
        x = luma.signed_word_encoding
                ? EncodeColumns<Sample, true>(result, width, luma, chroma, first_luma_row, cb_row, cr_row)
                : EncodeColumns<Sample, false>(result, width, luma, chroma, first_luma_row, cb_row, cr_row);
    }
    rows::EncodeChromaRowFrom<Sample, 0>(x, result, rows, width, luma, chroma, first_luma_row, cb_row, cr_row);
}

}  // namespace

void InstallPixelEncode444Avx2(PixelRowKernels& kernels) {
    kernels.encode_chroma_row[0][0] = EncodeChromaRow444Avx2<uint8_t>;
    kernels.encode_chroma_row[1][0] = EncodeChromaRow444Avx2<uint16_t>;
}

}  // namespace medianfilter::host::x86
