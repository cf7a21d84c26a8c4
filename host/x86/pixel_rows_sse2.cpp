#include <emmintrin.h>

#include <cstring>

#include "host/x86/pixel_rows_x86.h"

namespace medianfilter::host::x86 {
namespace {

constexpr int32_t kBlockPixels = 8;  // eight pixels are three vectors

// The colour differences of eight pixels from the chroma values that cover
// them, starting at pixel x.
template <int32_t kShiftX>
__m128i SpreadChroma(const int16_t* chroma, int32_t x) {
    const int16_t* first = chroma + (x >> kShiftX);
    if constexpr (kShiftX == 0) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    } else if constexpr (kShiftX == 1) {
        const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
        return _mm_unpacklo_epi16(four, four);
    } else {
        int32_t two;
        std::memcpy(&two, first, sizeof(two));
        const __m128i pairs = _mm_unpacklo_epi16(_mm_cvtsi32_si128(two), _mm_cvtsi32_si128(two));
        return _mm_unpacklo_epi32(pairs, pairs);
    }
}

// Two pixels held as y, cb, cr, 0 each: eight bytes stored per pixel, the
// zero overwritten by the next pixel's store.
void StoreTwoPixels(uint8_t* at, __m128i two) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), two);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + sizeof(Pixel)), _mm_srli_si128(two, 8));
}

template <int32_t kShiftX>
void InterleaveSse2(const int16_t* luma, const int16_t* cb, const int16_t* cr, int32_t width, Pixel* pixels) {
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    // The last store of a block reaches two bytes into the pixel after it,
    // so the row's last pixel is always left to the plain loop.
    for (; x + kBlockPixels < width; x += kBlockPixels) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x));
        const __m128i blue = SpreadChroma<kShiftX>(cb, x);
        const __m128i red = SpreadChroma<kShiftX>(cr, x);
        const __m128i luma_blue_low = _mm_unpacklo_epi16(y, blue);
        const __m128i luma_blue_high = _mm_unpackhi_epi16(y, blue);
        const __m128i red_low = _mm_unpacklo_epi16(red, zero);
        const __m128i red_high = _mm_unpackhi_epi16(red, zero);
        auto* out = reinterpret_cast<uint8_t*>(pixels + x);
        constexpr std::size_t kTwo = 2 * sizeof(Pixel);
        StoreTwoPixels(out, _mm_unpacklo_epi32(luma_blue_low, red_low));
        StoreTwoPixels(out + kTwo, _mm_unpackhi_epi32(luma_blue_low, red_low));
        StoreTwoPixels(out + 2 * kTwo, _mm_unpacklo_epi32(luma_blue_high, red_high));
        StoreTwoPixels(out + 3 * kTwo, _mm_unpackhi_epi32(luma_blue_high, red_high));
    }
    rows::InterleaveFrom<kShiftX>(luma, cb, cr, x, width, pixels);
}

bool SameBlock(const Pixel* decoded, const Pixel* result) {
    const auto* a = reinterpret_cast<const __m128i*>(decoded);
    const auto* b = reinterpret_cast<const __m128i*>(result);
    const __m128i first = _mm_cmpeq_epi16(_mm_loadu_si128(a), _mm_loadu_si128(b));
    const __m128i second = _mm_cmpeq_epi16(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1));
    const __m128i third = _mm_cmpeq_epi16(_mm_loadu_si128(a + 2), _mm_loadu_si128(b + 2));
    constexpr int kAllEqual = 0xFFFF;
    return _mm_movemask_epi8(_mm_and_si128(first, _mm_and_si128(second, third))) == kAllEqual;
}

// Blocks that the filter left alone, the common case, cost one comparison;
// the pixels of the others go one by one.
template <typename Sample>
bool EncodeRowSse2(const Pixel* decoded, const Pixel* result, int32_t width, const SampleScale& scale,
                   uint8_t* luma_row, uint8_t* cb_marks, uint8_t* cr_marks) {
    bool any = false;
    int32_t x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
        if (!SameBlock(decoded + x, result + x)) {
            rows::EncodeRowFrom<Sample>(decoded, result, x, x + kBlockPixels, scale, luma_row, cb_marks, cr_marks);
            any = true;
        }
    }
    return rows::EncodeRowFrom<Sample>(decoded, result, x, width, scale, luma_row, cb_marks, cr_marks) || any;
}

}  // namespace

void InstallPixelRowsSse2(PixelRowKernels& kernels) {
    kernels.level = CpuLevel::kSse2;
    kernels.interleave = {InterleaveSse2<0>, InterleaveSse2<1>, InterleaveSse2<2>};
    kernels.encode_row = {EncodeRowSse2<uint8_t>, EncodeRowSse2<uint16_t>};
}

}  // namespace medianfilter::host::x86
