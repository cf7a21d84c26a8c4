#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/pixel_rows.h"
#include "host/sample_conversion.h"
#include "tests/host/guarded_bytes.h"

namespace medianfilter::host {
namespace {

using testing::GuardedBytes;

// The one-pass row decodings against the plain two steps they replace
// (decoding each plane's samples, then interleaving), for every layout and
// depth a level has one for, by each division a kernel may take: the
// decodings as found (the high-byte division at 8 bits, the corrected one
// for luma beyond), without the high-byte division (the word division,
// which 8-bit kernels fall back to), and with neither the high-byte nor
// the word division (the corrected one for chroma too, which two-byte
// kernels take where a component has no word division).
enum class Division { kAsFound, kNoHighByte, kCorrectedOnly };

struct DecodeRowCase {
    CpuLevel level;
    int32_t bit_depth;
    int32_t shift_x;
    Division division;
};

const char* DivisionName(Division division) {
    switch (division) {
        case Division::kAsFound: return "as_found";
        case Division::kNoHighByte: return "no_high_byte";
        case Division::kCorrectedOnly: return "corrected_only";
    }
    return "?";
}

void PrintTo(const DecodeRowCase& c, std::ostream* out) {
    *out << CpuLevelName(c.level) << " " << c.bit_depth << " bits, shift " << c.shift_x << ", "
         << DivisionName(c.division);
}

std::vector<DecodeRowCase> Cases() {
    std::vector<DecodeRowCase> cases;
    for (const CpuLevel level : {CpuLevel::kSse2, CpuLevel::kAvx2}) {
        for (const int32_t depth : {8, 9, 10, 12, 14, 16}) {
            for (int32_t shift = 0; shift < PixelRowKernels::kChromaShifts; ++shift) {
                for (const Division division :
                     {Division::kAsFound, Division::kNoHighByte, Division::kCorrectedOnly}) {
                    cases.push_back({level, depth, shift, division});
                }
            }
        }
    }
    return cases;
}

// A decoding without its high-byte division, as a depth that has none.
SampleDecoding WithoutHighByte(SampleDecoding decoding) {
    decoding.high_byte = HighByteDivision{0, 0, 0};
    return decoding;
}

// A decoding with its corrected division alone, as chroma without a word
// division would be.
SampleDecoding CorrectedOnly(SampleDecoding decoding) {
    decoding = WithoutHighByte(decoding);
    decoding.word = WordDivision{0, 0};
    return decoding;
}

// Rounds up, so that a last, partly covered chroma sample counts: 5 pixels at shift 1 need (5 + 1)
// >> 1 = 3 samples, and at shift 2 they need (5 + 3) >> 2 = 2.
int32_t ChromaCount(int32_t width, int32_t shift_x) {
    return (width + (1 << shift_x) - 1) >> shift_x;
}

class DecodeRowKernels : public ::testing::TestWithParam<DecodeRowCase> {
protected:
    void SetUp() override {
        if (SelectPixelRows(GetParam().level).level != GetParam().level) {
            GTEST_SKIP() << "this processor lacks " << CpuLevelName(GetParam().level);
        }
        if (Kernel() == nullptr) {
            GTEST_SKIP() << "no one-pass decoding for this layout at this level";
        }
        switch (GetParam().division) {
            case Division::kAsFound: break;
            case Division::kNoHighByte:
                if (luma_.high_byte.multiplier == 0 && chroma_.high_byte.multiplier == 0) {
                    GTEST_SKIP() << "no high-byte division at this depth";
                }
                luma_ = WithoutHighByte(luma_);
                chroma_ = WithoutHighByte(chroma_);
                break;
            case Division::kCorrectedOnly:
                if (sample_bytes_ == 1) {
                    GTEST_SKIP() << "one-byte kernels need the word division";
                }
                luma_ = CorrectedOnly(luma_);
                chroma_ = CorrectedOnly(chroma_);
                break;
        }
    }

    // The table is indexed by container size first, 0 for one byte and 1 for two, then by chroma
    // shift. An entry may be null, which SetUp checks before a test calls it.
    PixelRowKernels::DecodeRow Kernel() const { return kernels_.decode_row[sample_bytes_ - 1][GetParam().shift_x]; }

    // The plain steps over the rows, into pixels [0, width).
    std::vector<Pixel> Expected(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, int32_t width) const {
        // Chroma is decoded at its own, shorter length; the interleaving step then brings it to
        // the width of the luma row.
        const int32_t chroma_count = ChromaCount(width, GetParam().shift_x);
        std::vector<int16_t> luma_values(static_cast<std::size_t>(width));
        std::vector<int16_t> cb_values(static_cast<std::size_t>(chroma_count)), cr_values(cb_values.size());
        const int32_t index = static_cast<int32_t>(sample_bytes_) - 1;
        plain_.decode_samples[index](luma, width, converter_.luma_decoding(), luma_values.data());
        plain_.decode_samples[index](cb, chroma_count, converter_.chroma_decoding(), cb_values.data());
        plain_.decode_samples[index](cr, chroma_count, converter_.chroma_decoding(), cr_values.data());
        std::vector<Pixel> pixels(static_cast<std::size_t>(width));
        plain_.interleave[GetParam().shift_x](luma_values.data(), cb_values.data(), cr_values.data(), width,
                                              pixels.data());
        return pixels;
    }

    void Run(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, int32_t width, Pixel* pixels) const {
        Kernel()(luma, cb, cr, width, luma_, chroma_, pixels);
    }

    // A row of count samples: every sample of the depth in turn from first
    // on, stray high bits of two-byte containers included.
    std::vector<uint8_t> Samples(int32_t count, uint32_t first, uint32_t step) const {
        std::vector<uint8_t> row(static_cast<std::size_t>(count) * sample_bytes_);
        const uint32_t container = sample_bytes_ == 1 ? 0xFFU : 0xFFFFU;
        for (int32_t x = 0; x < count; ++x) {
            // The mask is that of the container, not of the bit depth, so 10-bit rows also hold
            // values above 1023. An odd step passes through all values before repeating. With
            // first 3 and step 40503, two-byte samples run 3, 40506, 15473, the last being 81009
            // less 65536.
            const uint32_t sample = (first + static_cast<uint32_t>(x) * step) & container;
            // Copies the low bytes of the 32-bit value, which come first in memory on the
            // little-endian processors these kernels are for.
            std::memcpy(row.data() + static_cast<std::size_t>(x) * sample_bytes_, &sample, sample_bytes_);
        }
        return row;
    }

    PixelRowKernels kernels_ = SelectPixelRows(GetParam().level);
    PixelRowKernels plain_ = ScalarPixelRows();
    SampleConverter converter_{GetParam().bit_depth};
    SampleDecoding luma_ = converter_.luma_decoding();
    SampleDecoding chroma_ = converter_.chroma_decoding();
    std::size_t sample_bytes_ = GetParam().bit_depth > 8 ? 2 : 1;
};

// Rows as long as every sample of the depth, so that each sample is decoded
// once as luma and once as chroma (in both planes, in different orders),
// and every width up to 40, which leaves each tail of a step.
TEST_P(DecodeRowKernels, EverySampleAndEveryTailDecodeAsThePlainSteps) {
    const int32_t every = sample_bytes_ == 1 ? 256 : 1 << 16;
    // Shifting the width makes the chroma row exactly as long as the number of sample values: 256
    // values at shift 1 take 512 pixels, and the luma row goes through its values twice.
    std::vector<int32_t> widths = {every << GetParam().shift_x};
    for (int32_t width = 1; width <= 40; ++width) {
        widths.push_back(width);
    }
    for (const int32_t width : widths) {
        const int32_t chroma_count = ChromaCount(width, GetParam().shift_x);
        const std::vector<uint8_t> luma = Samples(width, 7, 1);
        const std::vector<uint8_t> cb = Samples(chroma_count, 0, 1);
        const std::vector<uint8_t> cr = Samples(chroma_count, 3, 40503);
        // One pixel more than the row holds, filled with a marker. A kernel that stores whole
        // blocks past the end would change it.
        std::vector<Pixel> pixels(static_cast<std::size_t>(width) + 1, Pixel{-1, -1, -1});
        Run(luma.data(), cb.data(), cr.data(), width, pixels.data());
        const Pixel past_the_row = pixels.back();
        // Taken off before the comparison, since the expected row has just width pixels.
        pixels.pop_back();
        ASSERT_TRUE(pixels == Expected(luma.data(), cb.data(), cr.data(), width)) << "width " << width;
        ASSERT_TRUE(past_the_row == (Pixel{-1, -1, -1})) << "width " << width << ": wrote past the row";
    }
}

// Each row ends where an inaccessible page begins, so that a load or a
// store beyond a row's last sample or pixel faults.
TEST_P(DecodeRowKernels, TouchesNothingBeyondItsRows) {
    for (int32_t width = 1; width <= 40; ++width) {
        const int32_t chroma_count = ChromaCount(width, GetParam().shift_x);
        const std::vector<uint8_t> luma = Samples(width, 11, 5);
        const std::vector<uint8_t> cb = Samples(chroma_count, 100, 3);
        const std::vector<uint8_t> cr = Samples(chroma_count, 200, 7);
        GuardedBytes guarded_luma(luma.size()), guarded_cb(cb.size()), guarded_cr(cr.size());
        // Sized to the exact byte, because any slack would let a small overrun go unnoticed.
        GuardedBytes guarded_pixels(static_cast<std::size_t>(width) * sizeof(Pixel));
        std::memcpy(guarded_luma.data(), luma.data(), luma.size());
        std::memcpy(guarded_cb.data(), cb.data(), cb.size());
        std::memcpy(guarded_cr.data(), cr.data(), cr.size());
        Run(guarded_luma.data(), guarded_cb.data(), guarded_cr.data(), width,
            reinterpret_cast<Pixel*>(guarded_pixels.data()));
        std::vector<Pixel> pixels(static_cast<std::size_t>(width));
        std::memcpy(pixels.data(), guarded_pixels.data(), guarded_pixels.size());
        // The expected pixels are computed from the ordinary vectors, so a fault in the guarded
        // buffers points to the kernel.
        ASSERT_TRUE(pixels == Expected(luma.data(), cb.data(), cr.data(), width)) << "width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(EachLevelAndLayout, DecodeRowKernels, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(CpuLevelName(info.param.level)) + "_" + std::to_string(info.param.bit_depth) + "bits_shift" +
           std::to_string(info.param.shift_x) + "_" + DivisionName(info.param.division);
});

// The 8-bit kernels (4:4:4, 4:2:x and 4:1:1) take the high-byte division
// only where both decodings have one: a luma bias one too large lowers
// every luma value of the whole steps (and none of the plain tail) while
// chroma has the division too, and changes nothing once chroma lacks it.
TEST(DecodeRowDivisionChoice, HighByteOnlyWhereBothDecodingsHaveIt) {
    const PixelRowKernels kernels = SelectPixelRows(CpuLevel::kAvx2);
    if (kernels.level != CpuLevel::kAvx2) {
        GTEST_SKIP() << "this processor lacks avx2";
    }
    constexpr int32_t kWidth = 40;
    constexpr int32_t kWholeSteps = 32;  // two steps of sixteen pixels, then the plain tail
    const SampleConverter converter(8);
    std::vector<uint8_t> luma(kWidth), chroma(2 * kWidth);
    for (int32_t x = 0; x < kWidth; ++x) {
        luma[x] = static_cast<uint8_t>(16 + 5 * x);
    }
    for (std::size_t at = 0; at < chroma.size(); ++at) {
        chroma[at] = static_cast<uint8_t>(60 + 3 * at);
    }
    const uint8_t* cb = chroma.data();
    const uint8_t* cr = chroma.data() + kWidth;
    SampleDecoding skewed_luma = converter.luma_decoding();
    ASSERT_NE(skewed_luma.high_byte.multiplier, 0);
    ++skewed_luma.high_byte.bias;
    using Plain = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t, const SampleDecoding&,
                           const SampleDecoding&, Pixel*);
    const Plain plain[PixelRowKernels::kChromaShifts] = {rows::DecodeRowFrom<uint8_t, 0>,
                                                         rows::DecodeRowFrom<uint8_t, 1>,
                                                         rows::DecodeRowFrom<uint8_t, 2>};
    for (int32_t shift = 0; shift < PixelRowKernels::kChromaShifts; ++shift) {
        ASSERT_NE(kernels.decode_row[0][shift], nullptr) << "shift " << shift;
        std::vector<Pixel> expected(kWidth);
        plain[shift](luma.data(), cb, cr, 0, kWidth, converter.luma_decoding(), converter.chroma_decoding(),
                     expected.data());
        for (const bool chroma_has_it : {true, false}) {
            const SampleDecoding chroma_decoding =
                chroma_has_it ? converter.chroma_decoding() : WithoutHighByte(converter.chroma_decoding());
            std::vector<Pixel> pixels(kWidth);
            kernels.decode_row[0][shift](luma.data(), cb, cr, kWidth, skewed_luma, chroma_decoding, pixels.data());
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t lowered = chroma_has_it && x < kWholeSteps ? 1 : 0;
                ASSERT_EQ(pixels[x].y, expected[x].y - lowered)
                    << "shift " << shift << ", pixel " << x << ", chroma has it: " << chroma_has_it;
                ASSERT_EQ(pixels[x].cb, expected[x].cb) << "shift " << shift << ", pixel " << x;
                ASSERT_EQ(pixels[x].cr, expected[x].cr) << "shift " << shift << ", pixel " << x;
            }
        }
    }
}

// The two-byte kernels run their lanes wherever each decoding has a
// division for them, and leave the whole row to the plain loop where one
// has none: a corrected luma bias one too large lowers every luma value of
// the whole steps (and none of the plain tail) while chroma divides by its
// word division or by the corrected one, and changes nothing once chroma
// has neither.
TEST(DecodeRowDivisionChoice, TwoByteLanesWhereverBothDecodingsDivide) {
    const PixelRowKernels kernels = SelectPixelRows(CpuLevel::kAvx2);
    if (kernels.level != CpuLevel::kAvx2) {
        GTEST_SKIP() << "this processor lacks avx2";
    }
    constexpr int32_t kWidth = 40;
    constexpr int32_t kWholeSteps = 32;  // two steps of sixteen pixels, then the plain tail
    const SampleConverter converter(10);
    std::vector<uint16_t> luma(kWidth), chroma(kWidth);
    for (int32_t x = 0; x < kWidth; ++x) {
        luma[x] = static_cast<uint16_t>(64 + 23 * x);
        chroma[x] = static_cast<uint16_t>(200 + 17 * x);
    }
    const auto* luma_row = reinterpret_cast<const uint8_t*>(luma.data());
    const auto* cb = reinterpret_cast<const uint8_t*>(chroma.data());
    const auto* cr = reinterpret_cast<const uint8_t*>(chroma.data() + kWidth / 2);
    SampleDecoding skewed_luma = converter.luma_decoding();
    ASSERT_EQ(skewed_luma.word.multiplier, 0) << "10-bit luma has no word division";
    ASSERT_NE(skewed_luma.corrected.multiplier, 0);
    ++skewed_luma.corrected.bias;
    SampleDecoding undivided_chroma = CorrectedOnly(converter.chroma_decoding());
    undivided_chroma.corrected = CorrectedDivision{0, 0, 0, 0, 0, 0};
    struct ChromaCase {
        const char* what;
        SampleDecoding decoding;
        bool lanes;
    };
    const ChromaCase chroma_cases[] = {{"word division", converter.chroma_decoding(), true},
                                       {"corrected division", CorrectedOnly(converter.chroma_decoding()), true},
                                       {"no division", undivided_chroma, false}};
    for (const int32_t shift : {1, 2}) {
        ASSERT_NE(kernels.decode_row[1][shift], nullptr) << "shift " << shift;
        std::vector<Pixel> expected(kWidth);
        const auto plain = shift == 1 ? rows::DecodeRowFrom<uint16_t, 1> : rows::DecodeRowFrom<uint16_t, 2>;
        plain(luma_row, cb, cr, 0, kWidth, converter.luma_decoding(), converter.chroma_decoding(), expected.data());
        for (const ChromaCase& c : chroma_cases) {
            std::vector<Pixel> pixels(kWidth);
            kernels.decode_row[1][shift](luma_row, cb, cr, kWidth, skewed_luma, c.decoding, pixels.data());
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t lowered = c.lanes && x < kWholeSteps ? 1 : 0;
                ASSERT_EQ(pixels[x].y, expected[x].y - lowered) << "shift " << shift << ", " << c.what << ", pixel " << x;
                ASSERT_EQ(pixels[x].cb, expected[x].cb) << "shift " << shift << ", " << c.what << ", pixel " << x;
                ASSERT_EQ(pixels[x].cr, expected[x].cr) << "shift " << shift << ", " << c.what << ", pixel " << x;
            }
        }
    }
}

}  // namespace
}  // namespace medianfilter::host
