#include <immintrin.h>

#include <array>

#include "host/x86/decode_step_avx2.h"
#include "host/x86/pixel_rows_x86.h"
#include "host/x86/sample_division_avx2.h"

namespace medianfilter::host::x86 {
namespace {

using namespace decode_step;

// Sixteen pixels of two-byte 4:2:x or 4:1:1 samples per step, decoded and
// interleaved in one go. Sixteen luma words fill one vector; the chroma
// samples they cover, cb and cr interleaved, fill another (or half of one),
// so that each division runs once on whole vectors with its own constants.
// The values then go straight into the pixels: every 128-bit lane of the
// output takes at most two dwords of luma values and two of chroma pairs,
// which a byte shuffle puts in pixel order once they share the lane. For
// 4:1:1 a dword permutation of each brings them there (luma to the lane's
// low half, chroma to its high half) and a blend joins them; 4:2:x has a
// cheaper way, below. No decoded row lies in between.
constexpr int32_t kDwordsPerVector = 8;
constexpr int32_t kSlotsPerSource = 2;  // dwords of each source that one lane takes
constexpr int kChromaSlots = 0xCC;      // dwords 2 and 3 of each lane

using Dwords = std::array<int32_t, kDwordsPerVector>;

struct Placement {
    std::array<Dwords, kOutputVectors> luma_dwords{};
    std::array<Dwords, kOutputVectors> chroma_dwords{};
    std::array<VectorBytes, kOutputVectors> bytes{};
};

// Where word word of a step's output comes from: the luma values (a dword
// holds two pixels) or the chroma pairs (a dword holds cb and cr of one
// chroma sample).
struct WordSource {
    int32_t source;  // 0 for luma, 1 for chroma
    int32_t dword;
    int32_t word;
};

constexpr WordSource SourceOf(int32_t word, int32_t shift_x) {
    const int32_t pixel = word / kComponents;
    const int32_t component = word % kComponents;
    if (component == 0) {
        return WordSource{0, pixel / 2, pixel % 2};
    }
    return WordSource{1, pixel >> shift_x, component - 1};
}

// A lane that needs more than two dwords of one source cannot be built
// this way; the constant evaluation then fails to compile.
constexpr Placement MakePlacement(int32_t shift_x) {
    Placement placement{};
    for (int32_t vector = 0; vector < kOutputVectors; ++vector) {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            std::array<std::array<int32_t, kSlotsPerSource>, 2> taken{};
            std::array<int32_t, 2> counts{};
            for (int32_t slot = 0; slot < kLaneWords; ++slot) {
                const WordSource from = SourceOf(vector * kWordsPerVector + lane * kLaneWords + slot, shift_x);
                int32_t at = 0;
                while (at < counts[from.source] && taken[from.source][at] != from.dword) {
                    ++at;
                }
                if (at == counts[from.source]) {
                    if (at == kSlotsPerSource) {
                        throw "a lane needs more than two dwords of one source";
                    }
                    taken[from.source][at] = from.dword;
                    ++counts[from.source];
                }
                const int32_t byte = (from.source * kSlotsPerSource + at) * kDwordBytes + from.word * kWordBytes;
                placement.bytes[vector][lane * 16 + slot * kWordBytes] = static_cast<uint8_t>(byte);
                placement.bytes[vector][lane * 16 + slot * kWordBytes + 1] = static_cast<uint8_t>(byte + 1);
            }
            for (int32_t at = 0; at < kSlotsPerSource; ++at) {
                const int32_t luma_at = at < counts[0] ? at : 0;
                const int32_t chroma_at = at < counts[1] ? at : 0;
                placement.luma_dwords[vector][lane * kLaneDwords + at] = taken[0][luma_at];
                placement.chroma_dwords[vector][lane * kLaneDwords + kSlotsPerSource + at] = taken[1][chroma_at];
            }
        }
    }
    return placement;
}

template <int32_t kShiftX>
constexpr Placement kPlacement = MakePlacement(kShiftX);

__m256i Load(const Dwords& dwords) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dwords.data()));
}

__m256i Load(const VectorBytes& bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// The samples of one step, clipped: sixteen luma words, and the chroma
// samples covering them as cb, cr pairs. Reads no sample beyond the step.
struct StepSamples {
    template <int32_t kShiftX>
    static StepSamples Load(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t x,
                            __m256i max_sample) {
        const auto chroma_at = static_cast<std::size_t>(x >> kShiftX) * kWordBytes;
        __m256i pairs;
        if constexpr (kShiftX == 1) {
            const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb_row + chroma_at));
            const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr_row + chroma_at));
            pairs = _mm256_set_m128i(_mm_unpackhi_epi16(cb, cr), _mm_unpacklo_epi16(cb, cr));
        } else {
            static_assert(kShiftX == 2, "4:2:x and 4:1:1 only");
            const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb_row + chroma_at));
            const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr_row + chroma_at));
            pairs = _mm256_zextsi128_si256(_mm_unpacklo_epi16(cb, cr));
        }
        const auto* luma = reinterpret_cast<const __m256i*>(luma_row + static_cast<std::size_t>(x) * kWordBytes);
        return StepSamples{_mm256_min_epu16(_mm256_loadu_si256(luma), max_sample),
                           _mm256_min_epu16(pairs, max_sample)};
    }

    __m256i luma;
    __m256i chroma;
};

// The values of one output vector's words, each in its place.
struct VectorPlacement {
    explicit VectorPlacement(const Placement& placement, int32_t vector)
        : luma_dwords(Load(placement.luma_dwords[vector])),
          chroma_dwords(Load(placement.chroma_dwords[vector])),
          bytes(Load(placement.bytes[vector])) {}

    __m256i Placed(__m256i luma_values, __m256i chroma_values) const {
        const __m256i lanes = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(luma_values, luma_dwords),
                                                 _mm256_permutevar8x32_epi32(chroma_values, chroma_dwords),
                                                 kChromaSlots);
        return _mm256_shuffle_epi8(lanes, bytes);
    }

    __m256i luma_dwords;
    __m256i chroma_dwords;
    __m256i bytes;
};

// 4:2:x pairs each luma dword k (pixels 2k and 2k + 1) with chroma pair k
// (their cb and cr): the dword unpacks of the two value vectors hold every
// lane the output needs but three, which one blend of them makes, and the
// output vectors then take them by two lane permutations and a blend. That
// is four operations of the shuffle port fewer than six dword permutations.
// Chroma pair k is the paired plane's dword k, kPairedLanes tells where.

constexpr std::array<VectorBytes, kOutputVectors> MakePairedBytes() {
    std::array<VectorBytes, kOutputVectors> table{};
    for (int32_t lane = 0; lane < kOutputLanes; ++lane) {
        for (int32_t slot = 0; slot < kLaneWords; ++slot) {
            const WordSource from = SourceOf(lane * kLaneWords + slot, 1);
            const int32_t tag = from.source * kPairedTag + from.dword;
            int32_t at = 0;
            while (at < kLaneDwords && kPairedLanes[lane][at] != tag) {
                ++at;
            }
            if (at == kLaneDwords) {
                throw "a lane lacks a dword it needs";
            }
            const int32_t byte = at * kDwordBytes + from.word * kWordBytes;
            VectorBytes& bytes = table[lane / kLanes];
            bytes[(lane % kLanes) * 16 + slot * kWordBytes] = static_cast<uint8_t>(byte);
            bytes[(lane % kLanes) * 16 + slot * kWordBytes + 1] = static_cast<uint8_t>(byte + 1);
        }
    }
    return table;
}

constexpr std::array<VectorBytes, kOutputVectors> kPairedBytes = MakePairedBytes();

template <typename LumaDivision, typename ChromaDivision>
int32_t DecodePairedSteps(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                          int32_t max_sample_value, const LumaDivision& luma, const ChromaDivision& chroma,
                          Pixel* pixels) {
    constexpr int kFromY = 0x33;          // dwords 0 and 1 of each lane from the second
    constexpr int kLowLanes = 0x20;       // the low lanes of both
    constexpr int kHighLanes = 0x31;      // the high lanes of both
    constexpr int kSecondHighLane = 0xF0;
    const LumaDivision luma_division = luma;
    const ChromaDivision chroma_division = chroma;
    const __m256i max_sample = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(max_sample_value)));
    const __m256i first_bytes = Load(kPairedBytes[0]);
    const __m256i middle_bytes = Load(kPairedBytes[1]);
    const __m256i last_bytes = Load(kPairedBytes[2]);
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
        const StepSamples samples = StepSamples::Load<1>(luma_row, cb_row, cr_row, x, max_sample);
        const __m256i luma_values = luma_division.Values(samples.luma);
        const __m256i chroma_values = chroma_division.Values(samples.chroma);
        const __m256i low = _mm256_unpacklo_epi32(luma_values, chroma_values);
        const __m256i high = _mm256_unpackhi_epi32(luma_values, chroma_values);
        const __m256i across = _mm256_blend_epi32(low, high, kFromY);
        auto* out = reinterpret_cast<__m256i*>(pixels + x);
        _mm256_storeu_si256(out, _mm256_shuffle_epi8(_mm256_permute2x128_si256(low, across, kLowLanes), first_bytes));
        _mm256_storeu_si256(out + 1,
                            _mm256_shuffle_epi8(_mm256_blend_epi32(high, low, kSecondHighLane), middle_bytes));
        _mm256_storeu_si256(out + 2,
                            _mm256_shuffle_epi8(_mm256_permute2x128_si256(across, high, kHighLanes), last_bytes));
    }
    return x;
}

// The whole steps of a row by the divisions given; returns the first
// pixel left to the plain loop.
template <int32_t kShiftX, typename LumaDivision, typename ChromaDivision>
int32_t DecodeSteps(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                    int32_t max_sample_value, const LumaDivision& luma, const ChromaDivision& chroma, Pixel* pixels) {
    // Copies in registers: stores of pixels may alias what a reference reaches.
    const LumaDivision luma_division = luma;
    const ChromaDivision chroma_division = chroma;
    const __m256i max_sample = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(max_sample_value)));
    const VectorPlacement first(kPlacement<kShiftX>, 0);
    const VectorPlacement middle(kPlacement<kShiftX>, 1);
    const VectorPlacement last(kPlacement<kShiftX>, 2);
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
        const StepSamples samples = StepSamples::Load<kShiftX>(luma_row, cb_row, cr_row, x, max_sample);
        const __m256i luma_values = luma_division.Values(samples.luma);
        const __m256i chroma_values = chroma_division.Values(samples.chroma);
        auto* out = reinterpret_cast<__m256i*>(pixels + x);
        _mm256_storeu_si256(out, first.Placed(luma_values, chroma_values));
        _mm256_storeu_si256(out + 1, middle.Placed(luma_values, chroma_values));
        _mm256_storeu_si256(out + 2, last.Placed(luma_values, chroma_values));
    }
    return x;
}

template <int32_t kShiftX>
void DecodeRowWordsAvx2(const uint8_t* luma_row, const uint8_t* cb_row, const uint8_t* cr_row, int32_t width,
                        const SampleDecoding& luma, const SampleDecoding& chroma, Pixel* pixels) {
    const int32_t rest = WithLaneDivisions(luma, chroma, [&](const auto& luma_division, const auto& chroma_division) {
        if constexpr (kShiftX == 1) {
            return DecodePairedSteps(luma_row, cb_row, cr_row, width, luma.max_sample, luma_division, chroma_division,
                                     pixels);
        } else {
            return DecodeSteps<kShiftX>(luma_row, cb_row, cr_row, width, luma.max_sample, luma_division,
                                        chroma_division, pixels);
        }
    });
    rows::DecodeRowFrom<uint16_t, kShiftX>(luma_row, cb_row, cr_row, rest, width, luma, chroma, pixels);
}

static_assert(kOutputVectors * kWordsPerVector == kStepPixels * kComponents, "the step's pixels fill the vectors");

}  // namespace

void InstallPixelDecodeWordsAvx2(PixelRowKernels& kernels) {
    kernels.decode_row[1][1] = DecodeRowWordsAvx2<1>;
    kernels.decode_row[1][2] = DecodeRowWordsAvx2<2>;
}

}  // namespace medianfilter::host::x86
