#include <immintrin.h>

#include <array>

#include "host/x86/decode_step_avx2.h"
#include "host/x86/pixel_rows_x86.h"
#include "host/x86/sample_division_avx2.h"

namespace medianfilter::host::x86 {
namespace {

using namespace decode_step;

// Sixteen pixels of two-byte 4:4:4 samples per step, decoded and
// interleaved in one go. Each plane's sixteen samples fill a vector, and
// each division runs once on whole vectors with its own constants. Every
// 128-bit lane of the output takes at most two dwords of each plane's
// values, five or six in all, more than a lane holds: one vector brings
// its luma and cb dwords, paired by dword unpacks (luma dword k, pixels 2k
// and 2k + 1, beside cb dword k), a blend of the unpacks and lane
// permutations, and another its cr dwords, the cr values' own lanes; two
// byte shuffles, joined, put the words in pixel order.
constexpr int32_t kLaneBytes = 16;

// Each lane's dwords, tagged by plane: dword k of luma is k, of cb 8 + k,
// of cr 16 + k. The luma-and-cb lanes are those of the unpacks of luma
// and cb, and of their blend (kPairedLanes, cb the paired plane); the cr
// lanes are the cr values' low lane for the first three output lanes and
// their high lane for the others.
constexpr int32_t kPlaneTags = kPairedTag;
constexpr LaneTags kCrLanes = {{{16, 17, 18, 19}, {16, 17, 18, 19}, {16, 17, 18, 19},
                                {20, 21, 22, 23}, {20, 21, 22, 23}, {20, 21, 22, 23}}};

struct Placement {
    std::array<VectorBytes, kOutputVectors> luma_and_cb{};
    std::array<VectorBytes, kOutputVectors> cr{};
};

// The byte shuffles of both vectors; a word whose dword its lane lacks
// cannot be placed, and the constant evaluation then fails to compile.
constexpr Placement MakePlacement() {
    Placement placement{};
    for (int32_t lane = 0; lane < kOutputLanes; ++lane) {
        for (int32_t slot = 0; slot < kLaneWords; ++slot) {
            const int32_t word = lane * kLaneWords + slot;
            const int32_t pixel = word / kComponents;
            const int32_t component = word % kComponents;
            const int32_t tag = component * kPlaneTags + pixel / 2;
            const auto& tags = component == 2 ? kCrLanes[lane] : kPairedLanes[lane];
            int32_t at = 0;
            while (at < kLaneDwords && tags[at] != tag) {
                ++at;
            }
            if (at == kLaneDwords) {
                throw "a lane lacks a dword it needs";
            }
            const int32_t out = (lane % kLanes) * kLaneBytes + slot * kWordBytes;
            for (int32_t byte = 0; byte < kWordBytes; ++byte) {
                const auto from = static_cast<uint8_t>(at * kDwordBytes + (pixel % 2) * kWordBytes + byte);
                placement.luma_and_cb[lane / kLanes][out + byte] = component == 2 ? kZeroByte : from;
                placement.cr[lane / kLanes][out + byte] = component == 2 ? from : kZeroByte;
            }
        }
    }
    return placement;
}

constexpr Placement kPlacement = MakePlacement();

__m256i Load(const VectorBytes& bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

__m256i LoadSamples(const uint8_t* row, int32_t x, __m256i max_sample) {
    const auto* at = reinterpret_cast<const __m256i*>(row + static_cast<std::size_t>(x) * kWordBytes);
    return _mm256_min_epu16(_mm256_loadu_si256(at), max_sample);
}

__m256i Placed(__m256i luma_and_cb, __m256i cr, __m256i luma_and_cb_bytes, __m256i cr_bytes) {
    return _mm256_or_si256(_mm256_shuffle_epi8(luma_and_cb, luma_and_cb_bytes), _mm256_shuffle_epi8(cr, cr_bytes));
}

// The whole steps of a row by the divisions given; returns the first
// pixel left to the plain loop.
template <typename LumaDivision, typename ChromaDivision>
int32_t DecodeSteps(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                    int32_t max_sample_value, const LumaDivision& luma, const ChromaDivision& chroma, Pixel* pixels) {
    constexpr int kFromHigh = 0x33;        // dwords 0 and 1 of each lane from the second
    constexpr int kLowLanes = 0x20;        // the low lanes of both
    constexpr int kHighLanes = 0x31;       // the high lanes of both
    constexpr int kSecondHighLane = 0xF0;
    constexpr int kLowLaneTwice = 0x44;    // 64-bit blocks 0, 1, 0, 1
    constexpr int kHighLaneTwice = 0xEE;   // 64-bit blocks 2, 3, 2, 3
    // Copies in registers: stores of pixels may alias what a reference reaches.
    const LumaDivision luma_division = luma;
    const ChromaDivision chroma_division = chroma;
    const __m256i max_sample = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(max_sample_value)));
    const __m256i first_bytes = Load(kPlacement.luma_and_cb[0]);
    const __m256i middle_bytes = Load(kPlacement.luma_and_cb[1]);
    const __m256i last_bytes = Load(kPlacement.luma_and_cb[2]);
    const __m256i first_cr_bytes = Load(kPlacement.cr[0]);
    const __m256i middle_cr_bytes = Load(kPlacement.cr[1]);
    const __m256i last_cr_bytes = Load(kPlacement.cr[2]);
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
        const __m256i luma_values = luma_division.Values(LoadSamples(luma_row, x, max_sample));
        const __m256i cb_values = chroma_division.Values(LoadSamples(cb_row, x, max_sample));
        const __m256i cr_values = chroma_division.Values(LoadSamples(cr_row, x, max_sample));
        const __m256i low = _mm256_unpacklo_epi32(luma_values, cb_values);
        const __m256i high = _mm256_unpackhi_epi32(luma_values, cb_values);
        const __m256i across = _mm256_blend_epi32(low, high, kFromHigh);
        auto* out = reinterpret_cast<__m256i*>(pixels + x);
        _mm256_storeu_si256(out, Placed(_mm256_permute2x128_si256(low, across, kLowLanes),
                                        _mm256_permute4x64_epi64(cr_values, kLowLaneTwice), first_bytes,
                                        first_cr_bytes));
        _mm256_storeu_si256(out + 1, Placed(_mm256_blend_epi32(high, low, kSecondHighLane), cr_values, middle_bytes,
                                            middle_cr_bytes));
        _mm256_storeu_si256(out + 2, Placed(_mm256_permute2x128_si256(across, high, kHighLanes),
                                            _mm256_permute4x64_epi64(cr_values, kHighLaneTwice), last_bytes,
                                            last_cr_bytes));
    }
    return x;
}

void DecodeRowWords444Avx2(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                           const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    const int32_t rest = WithLaneDivisions(luma, chroma, [&](const auto& luma_division, const auto& chroma_division) {
        return DecodeSteps(luma_row, cb_row, cr_row, width, luma.max_sample, luma_division, chroma_division, pixels);
    });
    rows::DecodeRowFrom<uint16_t, 0>(luma_row, cb_row, cr_row, rest, width, luma, chroma, pixels);
}

static_assert(kOutputVectors * kWordsPerVector == kStepPixels * kComponents, "the step's pixels fill the vectors");

}  // namespace

void InstallPixelDecodeWords444Avx2(PixelRowKernels& kernels) {
    kernels.decode_row[1][0] = DecodeRowWords444Avx2;
}

}  // namespace medianfilter::host::x86
