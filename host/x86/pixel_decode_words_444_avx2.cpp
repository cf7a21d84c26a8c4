#include <immintrin.h>

#include <array>

#include "host/x86/pixel_rows_x86.h"
#include "host/x86/sample_division_avx2.h"

namespace medianfilter::host::x86 {
namespace {

// Sixteen pixels of two-byte 4:4:4 samples per step, decoded and
// interleaved in one go. Each plane's sixteen samples fill a vector, and
// each division runs once on whole vectors with its own constants. Every
// 128-bit lane of the output takes at most two dwords of each plane's
// values, five or six in all, more than a lane holds: dword permutations
// and a blend bring luma and cb into one vector (luma to the low half of
// each lane, cb to the high), a permutation brings cr into another, and
// two byte shuffles, joined, put the words in pixel order.
constexpr int32_t kStepPixels = 16;
constexpr int32_t kComponents = 3;
constexpr int32_t kOutputVectors = 3;  // 16 pixels of 6 bytes are 3 x 32 bytes
constexpr int32_t kWordsPerVector = 16;
constexpr int32_t kDwordsPerVector = 8;
constexpr int32_t kLanes = 2;
constexpr int32_t kLaneWords = 8;
constexpr int32_t kLaneDwords = 4;
constexpr int32_t kLaneBytes = 16;
constexpr int32_t kSlotsPerPlane = 2;  // dwords of each plane that one lane takes
constexpr int kCbSlots = 0xCC;         // dwords 2 and 3 of each lane
constexpr int32_t kWordBytes = 2;
constexpr int32_t kDwordBytes = 4;
constexpr uint8_t kZeroByte = 0x80;

using Dwords = std::array<int32_t, kDwordsPerVector>;
using VectorBytes = std::array<uint8_t, 32>;

// Per output vector: the permutations of each plane's values, and the
// byte shuffles of the luma-and-cb vector and of the cr vector.
struct Placement {
    std::array<std::array<Dwords, kComponents>, kOutputVectors> dwords{};
    std::array<VectorBytes, kOutputVectors> luma_and_cb{};
    std::array<VectorBytes, kOutputVectors> cr{};
};

// A lane that needs more than two dwords of one plane cannot be built this
// way; the constant evaluation then fails to compile.
constexpr Placement MakePlacement() {
    Placement placement{};
    for (int32_t vector = 0; vector < kOutputVectors; ++vector) {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            std::array<std::array<int32_t, kSlotsPerPlane>, kComponents> taken{};
            std::array<int32_t, kComponents> counts{};
            for (int32_t slot = 0; slot < kLaneWords; ++slot) {
                const int32_t word = vector * kWordsPerVector + lane * kLaneWords + slot;
                const int32_t pixel = word / kComponents;
                const int32_t component = word % kComponents;
                const int32_t dword = pixel / 2;
                int32_t at = 0;
                while (at < counts[component] && taken[component][at] != dword) {
                    ++at;
                }
                if (at == counts[component]) {
                    if (at == kSlotsPerPlane) {
                        throw "a lane needs more than two dwords of one plane";
                    }
                    taken[component][at] = dword;
                    ++counts[component];
                }
                // cb sits above luma in its vector; cr has a vector of its own.
                const int32_t position = (component == 1 ? kSlotsPerPlane + at : at) * kDwordBytes +
                                         (pixel % 2) * kWordBytes;
                const int32_t out = lane * kLaneBytes + slot * kWordBytes;
                for (int32_t byte = 0; byte < kWordBytes; ++byte) {
                    const auto from = static_cast<uint8_t>(position + byte);
                    placement.luma_and_cb[vector][out + byte] = component == 2 ? kZeroByte : from;
                    placement.cr[vector][out + byte] = component == 2 ? from : kZeroByte;
                }
            }
            for (int32_t component = 0; component < kComponents; ++component) {
                const int32_t base = component == 1 ? kSlotsPerPlane : 0;
                for (int32_t at = 0; at < kSlotsPerPlane; ++at) {
                    const int32_t from = at < counts[component] ? at : 0;
                    placement.dwords[vector][component][lane * kLaneDwords + base + at] = taken[component][from];
                }
            }
        }
    }
    return placement;
}

constexpr Placement kPlacement = MakePlacement();

__m256i Load(const Dwords& dwords) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dwords.data()));
}

__m256i Load(const VectorBytes& bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// The values of one output vector's words, each in its place.
struct VectorPlacement {
    explicit VectorPlacement(int32_t vector)
        : luma_dwords(Load(kPlacement.dwords[vector][0])),
          cb_dwords(Load(kPlacement.dwords[vector][1])),
          cr_dwords(Load(kPlacement.dwords[vector][2])),
          luma_and_cb_bytes(Load(kPlacement.luma_and_cb[vector])),
          cr_bytes(Load(kPlacement.cr[vector])) {}

    __m256i Placed(__m256i luma, __m256i cb, __m256i cr) const {
        const __m256i luma_and_cb = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(luma, luma_dwords),
                                                       _mm256_permutevar8x32_epi32(cb, cb_dwords), kCbSlots);
        return _mm256_or_si256(_mm256_shuffle_epi8(luma_and_cb, luma_and_cb_bytes),
                               _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(cr, cr_dwords), cr_bytes));
    }

    __m256i luma_dwords;
    __m256i cb_dwords;
    __m256i cr_dwords;
    __m256i luma_and_cb_bytes;
    __m256i cr_bytes;
};

__m256i LoadSamples(const uint8_t* row, int32_t x, __m256i max_sample) {
    const auto* at = reinterpret_cast<const __m256i*>(row + static_cast<std::size_t>(x) * kWordBytes);
    return _mm256_min_epu16(_mm256_loadu_si256(at), max_sample);
}

// The whole steps of a row by the divisions given; returns the first
// pixel left to the plain loop.
template <typename LumaDivision, typename ChromaDivision>
int32_t DecodeSteps(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                    int32_t max_sample_value, const LumaDivision& luma, const ChromaDivision& chroma, Pixel* pixels) {
    // Copies in registers: stores of pixels may alias what a reference reaches.
    const LumaDivision luma_division = luma;
    const ChromaDivision chroma_division = chroma;
    const __m256i max_sample = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(max_sample_value)));
    const VectorPlacement first(0);
    const VectorPlacement middle(1);
    const VectorPlacement last(2);
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
        const __m256i luma_values = luma_division.Values(LoadSamples(luma_row, x, max_sample));
        const __m256i cb_values = chroma_division.Values(LoadSamples(cb_row, x, max_sample));
        const __m256i cr_values = chroma_division.Values(LoadSamples(cr_row, x, max_sample));
        auto* out = reinterpret_cast<__m256i*>(pixels + x);
        _mm256_storeu_si256(out, first.Placed(luma_values, cb_values, cr_values));
        _mm256_storeu_si256(out + 1, middle.Placed(luma_values, cb_values, cr_values));
        _mm256_storeu_si256(out + 2, last.Placed(luma_values, cb_values, cr_values));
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
