#include "host/pixel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "host/sample_conversion.h"
#include "tests/host/guarded_bytes.h"

namespace medianfilter::host {
namespace {

// The vector row kernels against the plain ones over every filter value,
// at every depth: the arithmetic that brings filter values back to samples
// is redone in 32-bit lanes there, and must round and clip exactly alike.
struct LevelAndDepth {
    CpuLevel level;
    int32_t bit_depth;
};

void PrintTo(const LevelAndDepth& c, std::ostream* out) {
    *out << CpuLevelName(c.level) << " " << c.bit_depth << " bits";
}

// The number of values a 16-bit component can take, and also the length of the test rows.
constexpr int32_t kEveryValue = 1 << 16;
constexpr int32_t kLongestBlock = 16;  // samples per step of the widest kernel

// The scalar level is left out because it is what the others are compared with.
std::vector<LevelAndDepth> Cases() {
    std::vector<LevelAndDepth> cases;
    for (const CpuLevel level : {CpuLevel::kSse2, CpuLevel::kAvx2}) {
        for (const int32_t depth : {8, 9, 10, 12, 14, 16}) {
            cases.push_back({level, depth});
        }
    }
    return cases;
}

class RowKernelArithmetic : public ::testing::TestWithParam<LevelAndDepth> {
protected:
    // The members are set up before this runs, which is harmless on a processor without the level:
    // the selection falls back to a lower one, and that is what is noticed here. Skipping in SetUp
    // also keeps the test body from running.
    void SetUp() override {
        if (SelectPixelRows(GetParam().level).level != GetParam().level) {
            GTEST_SKIP() << "this processor lacks " << CpuLevelName(GetParam().level);
        }
    }

    PixelRowKernels kernels_ = SelectPixelRows(GetParam().level);
    PixelRowKernels plain_ = ScalarPixelRows();
    SampleConverter converter_{GetParam().bit_depth};
    // Samples deeper than 8 bits take two bytes, so the index into the kernel tables is 0 at 8
    // bits and 1 at 9 to 16.
    std::size_t sample_bytes_ = GetParam().bit_depth > 8 ? 2 : 1;
};

// A row holding every 16-bit value once, in an order that puts neighbours
// far apart.
std::vector<Pixel> EveryValueRow() {
    std::vector<Pixel> row(kEveryValue);
    for (int32_t i = 0; i < kEveryValue; ++i) {
        // 40503 is odd, so multiplying by it modulo 65536 reaches every value exactly once: 0, 1,
        // 2 become 0, -25033, 15470. The product is unsigned because it can exceed the range of
        // int32_t.
        const auto value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(i) * 40503U));
        // The complement also runs through every value once, but out of step with the luma: -25033
        // is paired with 25032. A kernel that mixed up the components would show.
        row[static_cast<std::size_t>(i)] = Pixel{value, static_cast<int16_t>(~value), value};
    }
    return row;
}

// Every sample a container can hold, stray high bits included, decodes to
// what the table gives, as luma and as chroma, from every start in the
// longest block, so that every tail is left once.
TEST_P(RowKernelArithmetic, EverySampleDecodesAsTheTableHasIt) {
    const int32_t count = sample_bytes_ == 1 ? 256 : kEveryValue;
    std::vector<uint8_t> row(static_cast<std::size_t>(count) * sample_bytes_);
    for (int32_t sample = 0; sample < count; ++sample) {
        // Copies the low bytes of the integer, which come first on the little-endian processors
        // that have these vector levels.
        std::memcpy(row.data() + static_cast<std::size_t>(sample) * sample_bytes_, &sample, sample_bytes_);
    }
    const int32_t index = static_cast<int32_t>(sample_bytes_) - 1;
    // Equal pointers mean that this level has no decoder of its own for the sample size.
    if (kernels_.decode_samples[index] == plain_.decode_samples[index]) {
        GTEST_SKIP() << CpuLevelName(GetParam().level) << " decodes with the plain form";
    }
    for (const SampleDecoding& decoding : {converter_.luma_decoding(), converter_.chroma_decoding()}) {
        // Starting 0 to 15 samples in shortens the row by as much, so 256 samples become 256 down
        // to 241 and each remainder modulo 16 occurs once. It also moves the source off its
        // alignment.
        for (int32_t start = 0; start < kLongestBlock; ++start) {
            const uint8_t* from = row.data() + static_cast<std::size_t>(start) * sample_bytes_;
            std::vector<int16_t> expected(static_cast<std::size_t>(count - start)), values(expected.size());
            plain_.decode_samples[index](from, count - start, decoding, expected.data());
            kernels_.decode_samples[index](from, count - start, decoding, values.data());
            ASSERT_TRUE(values == expected) << "from sample " << start << ", origin " << decoding.origin;
        }
    }
}

TEST_P(RowKernelArithmetic, EveryChangedLumaGetsThePlainSample) {
    const std::vector<Pixel> result = EveryValueRow();
    std::vector<Pixel> decoded = result;
    for (std::size_t i = 0; i < decoded.size(); i += 2) {
        // Flipping the lowest bit always makes a different value and cannot overflow. Changed and
        // unchanged pixels alternate, so each vector block has to handle both at once.
        decoded[i].y = static_cast<int16_t>(decoded[i].y ^ 1);  // every other luma changed
    }
    // The fill stands for samples already in the output row. Where the luma did not change it must
    // survive, and both buffers start out equal so that any stray write shows.
    std::vector<uint8_t> expected(kEveryValue * sample_bytes_, 0xA5), luma(expected);
    // One buffer serves both kinds of marks, Cb in the first half and Cr in the second.
    std::vector<uint8_t> expected_marks(2 * kEveryValue, 0), marks(expected_marks);
    const int32_t index = static_cast<int32_t>(sample_bytes_) - 1;
    const bool expected_any = plain_.encode_row[index](decoded.data(), result.data(), kEveryValue,
                                                       converter_.luma_scale(), expected.data(),
                                                       expected_marks.data(), expected_marks.data() + kEveryValue);
    const bool any = kernels_.encode_row[index](decoded.data(), result.data(), kEveryValue, converter_.luma_scale(),
                                                luma.data(), marks.data(), marks.data() + kEveryValue);
    EXPECT_TRUE(expected_any);
    EXPECT_EQ(any, expected_any);
    EXPECT_TRUE(luma == expected);
    EXPECT_TRUE(marks == expected_marks);
}

TEST_P(RowKernelArithmetic, EveryChangedChromaAverageGetsThePlainSample) {
    std::vector<Pixel> pixels = EveryValueRow();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> mark(0, 3);
    std::vector<uint8_t> cb_marks(kEveryValue), cr_marks(kEveryValue);
    for (std::size_t i = 0; i < cb_marks.size(); ++i) {
        // About three in four Cb samples are marked but only about one in four Cr samples, so the
        // kernels meet both dense and sparse marks. The fixed seed keeps the pattern the same on
        // each run.
        cb_marks[i] = static_cast<uint8_t>(mark(random) != 0);
        cr_marks[i] = static_cast<uint8_t>(mark(random) == 0);
    }
    const int32_t index = static_cast<int32_t>(sample_bytes_) - 1;
    // Two rows of every value over 4:4:4, 4:2:x and 4:1:1 chroma; with two
    // rows the averages take every rounding case.
    int32_t shifts_with_own_kernels = 0;
    for (int32_t shift = 0; shift < PixelRowKernels::kChromaShifts; ++shift) {
        if (kernels_.average_chroma[index][shift] == plain_.average_chroma[index][shift]) {
            continue;  // this level keeps the plain form here
        }
        ++shifts_with_own_kernels;
        for (const int32_t rows : {1, 2}) {
            // Two rows share the same 65536 pixels, so each is 32768 wide and the second starts
            // where the first ends. A full width with two rows would read past the buffer.
            const int32_t width = kEveryValue / rows;
            // One sample more than the shifted width for each plane: 65536 pixels at shift 1 give
            // 32768 samples and a spare. The spare keeps its fill, so a vector kernel that writes
            // one too far differs from the plain one.
            const std::size_t chroma_bytes = static_cast<std::size_t>((width >> shift) + 1) * sample_bytes_;
            std::vector<uint8_t> expected(2 * chroma_bytes, 0x5A), chroma(expected);
            plain_.average_chroma[index][shift](pixels.data(), rows, width, converter_.chroma_scale(),
                                                cb_marks.data(), cr_marks.data(), expected.data(),
                                                expected.data() + chroma_bytes);
            kernels_.average_chroma[index][shift](pixels.data(), rows, width, converter_.chroma_scale(),
                                                  cb_marks.data(), cr_marks.data(), chroma.data(),
                                                  chroma.data() + chroma_bytes);
            EXPECT_TRUE(chroma == expected) << "shift " << shift << ", " << rows << " rows";
            // If neither kernel wrote anything, the buffers would still match; this rules that
            // out.
            EXPECT_FALSE(chroma == std::vector<uint8_t>(2 * chroma_bytes, 0x5A)) << "nothing was averaged";
        }
    }
    // Decided only after the loop, because a level may have its own kernels for some shifts and
    // the plain form for others.
    if (shifts_with_own_kernels == 0) {
        GTEST_SKIP() << CpuLevelName(GetParam().level) << " averages chroma with the plain form";
    }
}

INSTANTIATE_TEST_SUITE_P(EachLevelAndDepth, RowKernelArithmetic, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(CpuLevelName(info.param.level)) + "_" + std::to_string(info.param.bit_depth) + "bits";
});

// The scan for stray high bits finds a lone sample above max_sample
// wherever it stands, in rows of every length up to 40 (each tail of a
// step) and a wide one, which end where an inaccessible page begins; a
// row of samples at max_sample has none.
TEST(RowKernelStrayBits, ALoneSampleAboveTheMaximumIsFoundAtEveryColumn) {
    for (const CpuLevel level : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
        const PixelRowKernels kernels = SelectPixelRows(level);
        for (const int32_t depth : {9, 10, 12}) {
            const auto max_sample = static_cast<uint16_t>((1 << depth) - 1);
            for (int32_t count = 0; count <= 41; ++count) {
                const int32_t width = count == 41 ? 720 : count;
                testing::GuardedBytes bytes(static_cast<std::size_t>(width) * sizeof(uint16_t));
                for (int32_t column = 0; column < width; ++column) {
                    std::memcpy(bytes.data() + static_cast<std::size_t>(column) * sizeof(uint16_t), &max_sample,
                                sizeof(max_sample));
                }
                const std::string where = std::string(CpuLevelName(kernels.level)) + ", " + std::to_string(depth) +
                                          " bits, width " + std::to_string(width);
                ASSERT_FALSE(kernels.any_above(bytes.data(), width, max_sample)) << where;
                for (int32_t column = 0; column < width; ++column) {
                    for (const uint16_t stray : {static_cast<uint16_t>(max_sample + 1), uint16_t{0xFFFF}}) {
                        uint8_t* sample = bytes.data() + static_cast<std::size_t>(column) * sizeof(uint16_t);
                        std::memcpy(sample, &stray, sizeof(stray));
                        ASSERT_TRUE(kernels.any_above(bytes.data(), width, max_sample))
                            << where << ", column " << column << ", sample " << stray;
                        std::memcpy(sample, &max_sample, sizeof(max_sample));
                    }
                }
            }
        }
    }
}

// The --cpu cap reaches the conversion: each cap gets the row kernels of
// its own level where the processor has it, never a faster one.
TEST(RowKernelLevels, EachCapGetsItsOwnLevelAndNoFaster) {
    const CpuLevel detected = DetectCpuLevel();
    for (const CpuLevel cap : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
        const PixelRowKernels kernels = SelectPixelRows(cap);
        // std::min relies on the levels being declared from slowest to fastest. A cap of kAvx2 on
        // a processor that stops at SSE2 has to give kSse2.
        EXPECT_EQ(kernels.level, std::min(cap, detected)) << CpuLevelName(cap);
        EXPECT_EQ(SampleConverter(10, cap).rows().level, kernels.level) << CpuLevelName(cap);
    }
    const PixelRowKernels scalar = SelectPixelRows(CpuLevel::kScalar);
    const PixelRowKernels plain = ScalarPixelRows();
    // The tables hold function pointers, so equality means that the very same plain kernel was
    // chosen.
    EXPECT_EQ(scalar.encode_row[0], plain.encode_row[0]);
    EXPECT_EQ(scalar.interleave[1], plain.interleave[1]);
    // Without this guard the test would fail on a lesser processor, where the selection falls back
    // and the pointers are equal.
    if (detected >= CpuLevel::kSse2) {
        EXPECT_NE(SelectPixelRows(CpuLevel::kSse2).encode_row[0], plain.encode_row[0]);
    }
    if (detected >= CpuLevel::kAvx2) {
        EXPECT_NE(SelectPixelRows(CpuLevel::kAvx2).decode_samples[0], plain.decode_samples[0]);
        EXPECT_NE(SelectPixelRows(CpuLevel::kAvx2).decode_row[0][1], nullptr) << "8-bit 4:2:x decodes in one pass";
        EXPECT_NE(SelectPixelRows(CpuLevel::kAvx2).encode_chroma_row[0][1], nullptr) << "8-bit 4:2:x encodes in one pass";
    }
}

// The scan for changes finds a lone change wherever it stands in a block,
// and in each component; everything around it stays as it was.
TEST(RowKernelChanges, ALoneChangeIsFoundAtEveryColumnInEveryComponent) {
    const SampleConverter converter(8);
    // No level is skipped here: one that the processor lacks just repeats the test with a lower
    // one, and the message names the level that really ran.
    for (const CpuLevel level : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
        const PixelRowKernels kernels = SelectPixelRows(level);
        // Two blocks of 16 and a tail of 5, or four blocks of 8 and the same tail, so the change
        // visits each place in a block as well as the leftover columns 32 to 36.
        constexpr int32_t kWidth = 37;
        const std::vector<Pixel> decoded(kWidth, Pixel{100, -20, 30});
        for (int32_t column = 0; column < kWidth; ++column) {
            for (int16_t Pixel::*component : {&Pixel::y, &Pixel::cb, &Pixel::cr}) {
                std::vector<Pixel> result = decoded;
                result[static_cast<std::size_t>(column)].*component = 4000;
                // 77 is neither the sample for the new luma 4000, about 230, nor the one for the
                // old luma 100, about 21. A sample that was rewritten without need is therefore
                // caught too.
                std::vector<uint8_t> luma(kWidth, 77), cb_marks(kWidth, 0), cr_marks(kWidth, 0);
                const bool any = kernels.encode_row[0](decoded.data(), result.data(), kWidth, converter.luma_scale(),
                                                       luma.data(), cb_marks.data(), cr_marks.data());
                const std::string where =
                    std::string(CpuLevelName(kernels.level)) + ", column " + std::to_string(column);
                ASSERT_TRUE(any) << where;
                for (int32_t x = 0; x < kWidth; ++x) {
                    const bool here = x == column;
                    const auto at = static_cast<std::size_t>(x);
                    ASSERT_EQ(luma[at], here && component == &Pixel::y ? converter.LumaFromFilter(4000) : 77u)
                        << where << ", x " << x;
                    ASSERT_EQ(cb_marks[at], here && component == &Pixel::cb ? 1 : 0) << where << ", x " << x;
                    ASSERT_EQ(cr_marks[at], here && component == &Pixel::cr ? 1 : 0) << where << ", x " << x;
                }
            }
        }
        std::vector<uint8_t> luma(kWidth, 77), marks(2 * kWidth, 0);
        // Identical rows must report no change, the counterpart of the single changes above: a
        // kernel that always answered true would pass those.
        EXPECT_FALSE(kernels.encode_row[0](decoded.data(), decoded.data(), kWidth, converter.luma_scale(), luma.data(),
                                           marks.data(), marks.data() + kWidth));
    }
}

}  // namespace
}  // namespace medianfilter::host
