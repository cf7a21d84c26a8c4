#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/pixel_rows.h"
#include "host/sample_conversion.h"
#include "tests/host/guarded_bytes.h"

namespace medianfilter::host {
namespace {

using testing::GuardedBytes;

// The one-pass encodings of a chroma row's pixel rows against the plain
// steps they replace (EncodeRow on each row, then AverageChroma where any
// pixel changed), for every layout a level has one for. Every buffer ends
// where an inaccessible page begins, so that a load or store beyond a
// row's end faults.
struct EncodeCase {
    CpuLevel level;
    int32_t bit_depth;
    int32_t shift_x;
};

void PrintTo(const EncodeCase& c, std::ostream* out) {
    *out << CpuLevelName(c.level) << ", " << c.bit_depth << " bits, shift " << c.shift_x;
}

// The depths where every sample comes back from its filter value, the only
// ones the one-pass forms serve: one-byte samples and two-byte ones up to
// 12 bits.
std::vector<EncodeCase> Cases() {
    std::vector<EncodeCase> cases;
    for (const CpuLevel level : {CpuLevel::kSse2, CpuLevel::kAvx2}) {
        for (const int32_t depth : {8, 9, 10, 12}) {
            for (int32_t shift = 0; shift < PixelRowKernels::kChromaShifts; ++shift) {
                cases.push_back({level, depth, shift});
            }
        }
    }
    return cases;
}

// One chroma row of samples (one or two bytes each) with the pixel rows it
// covers, as decoding gave them, and a result to encode.
struct ChromaRow {
    ChromaRow(int32_t rows_in, int32_t width_in, int32_t shift_x, std::size_t sample_bytes_in)
        : rows(rows_in),
          width(width_in),
          chroma_width((width_in + (1 << shift_x) - 1) >> shift_x),
          sample_bytes(sample_bytes_in),
          luma(static_cast<std::size_t>(rows_in * width_in) * sample_bytes_in),
          cb(static_cast<std::size_t>(chroma_width) * sample_bytes_in),
          cr(cb.size()),
          decoded(static_cast<std::size_t>(rows_in * width_in)),
          result(decoded.size()) {}

    static void Set(std::vector<uint8_t>& samples, std::size_t at, uint32_t value, std::size_t bytes) {
        std::memcpy(samples.data() + at * bytes, &value, bytes);  // little-endian
    }
    static uint32_t Get(const std::vector<uint8_t>& samples, std::size_t at, std::size_t bytes) {
        uint32_t value = 0;
        std::memcpy(&value, samples.data() + at * bytes, bytes);
        return value;
    }

    int32_t rows, width, chroma_width;
    std::size_t sample_bytes;
    std::vector<uint8_t> luma, cb, cr;
    std::vector<Pixel> decoded, result;
};

// Samples that take every value of the depth in turn, each plane in its own order.
ChromaRow Decoded(int32_t rows, int32_t width, int32_t shift_x, const SampleConverter& converter, uint32_t seed) {
    const std::size_t bytes = converter.max_sample() > 255 ? 2 : 1;
    const auto values = static_cast<std::size_t>(converter.max_sample()) + 1;
    ChromaRow row(rows, width, shift_x, bytes);
    for (std::size_t i = 0; i < row.luma.size() / bytes; ++i) {
        ChromaRow::Set(row.luma, i, static_cast<uint32_t>((i * 7 + seed) % values), bytes);
    }
    for (std::size_t i = 0; i < row.cb.size() / bytes; ++i) {
        ChromaRow::Set(row.cb, i, static_cast<uint32_t>((i + seed) % values), bytes);
        ChromaRow::Set(row.cr, i, static_cast<uint32_t>((i * 13 + 5 * seed) % values), bytes);
    }
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const auto at = static_cast<std::size_t>(y * width + x);
            const auto c = static_cast<std::size_t>(x >> shift_x);
            row.decoded[at] = Pixel{converter.LumaToFilter(ChromaRow::Get(row.luma, at, bytes)),
                                    converter.ChromaToFilter(ChromaRow::Get(row.cb, c, bytes)),
                                    converter.ChromaToFilter(ChromaRow::Get(row.cr, c, bytes))};
        }
    }
    row.result = row.decoded;
    return row;
}

template <typename Value>
Value* Guarded(GuardedBytes& bytes, const std::vector<Value>& values) {
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return reinterpret_cast<Value*>(bytes.data());
}

template <typename Value>
std::size_t BytesOf(const std::vector<Value>& values) {
    return values.size() * sizeof(Value);
}

class EncodeChromaRowKernels : public ::testing::TestWithParam<EncodeCase> {
protected:
    void SetUp() override {
        if (SelectPixelRows(GetParam().level).level != GetParam().level) {
            GTEST_SKIP() << "this processor lacks " << CpuLevelName(GetParam().level);
        }
        if (Kernel() == nullptr) {
            GTEST_SKIP() << "no one-pass encoding for this layout at this level";
        }
        ASSERT_TRUE(converter_.keeps_every_sample()) << "one-pass encodings need every sample back";
    }

    int32_t WidthIndex() const { return GetParam().bit_depth > 8 ? 1 : 0; }

    PixelRowKernels::EncodeChromaRow Kernel() const {
        return kernels_.encode_chroma_row[WidthIndex()][GetParam().shift_x];
    }

    // The samples after the plain steps.
    ChromaRow Expected(const ChromaRow& row) const {
        ChromaRow expected = row;
        std::vector<uint8_t> cb_marks(static_cast<std::size_t>(row.width)), cr_marks(cb_marks.size());
        bool any = false;
        for (int32_t y = 0; y < row.rows; ++y) {
            const auto at = static_cast<std::size_t>(y * row.width);
            any = plain_.encode_row[WidthIndex()](row.decoded.data() + at, row.result.data() + at, row.width,
                                                  converter_.luma_scale(), expected.luma.data() + at * row.sample_bytes,
                                                  cb_marks.data(), cr_marks.data()) ||
                  any;
        }
        if (any) {
            plain_.average_chroma[WidthIndex()][GetParam().shift_x](
                row.result.data(), row.rows, row.width, converter_.chroma_scale(), cb_marks.data(), cr_marks.data(),
                expected.cb.data(), expected.cr.data());
        }
        return expected;
    }

    // The kernel over copies of the row in guarded buffers. It reads only
    // the result: that it keeps the samples of unchanged pixels rests on
    // the samples being those the decoded row came from, as Decoded makes
    // them.
    ChromaRow Encoded(const ChromaRow& row, const SampleScale& luma_scale, const SampleScale& chroma_scale) const {
        GuardedBytes result(BytesOf(row.result)), luma(BytesOf(row.luma));
        GuardedBytes cb(BytesOf(row.cb)), cr(BytesOf(row.cr));
        Kernel()(Guarded(result, row.result), row.rows, row.width, luma_scale, chroma_scale, Guarded(luma, row.luma),
                 Guarded(cb, row.cb), Guarded(cr, row.cr));
        ChromaRow encoded = row;
        std::memcpy(encoded.luma.data(), luma.data(), luma.size());
        std::memcpy(encoded.cb.data(), cb.data(), cb.size());
        std::memcpy(encoded.cr.data(), cr.data(), cr.size());
        return encoded;
    }

    // With the scales as set up, and again with signed words refused, so
    // that both forms a kernel may take for a scale are tried.
    void ExpectSameSamples(const ChromaRow& row, const std::string& where) const {
        const ChromaRow expected = Expected(row);
        for (const bool signed_words : {true, false}) {
            SampleScale luma_scale = converter_.luma_scale();
            SampleScale chroma_scale = converter_.chroma_scale();
            luma_scale.signed_word_encoding = luma_scale.signed_word_encoding && signed_words;
            chroma_scale.signed_word_encoding = chroma_scale.signed_word_encoding && signed_words;
            const ChromaRow encoded = Encoded(row, luma_scale, chroma_scale);
            const std::string form = signed_words ? ", as set up" : ", no signed words";
            ASSERT_TRUE(encoded.luma == expected.luma) << "luma, " << where << form;
            ASSERT_TRUE(encoded.cb == expected.cb) << "cb, " << where << form;
            ASSERT_TRUE(encoded.cr == expected.cr) << "cr, " << where << form;
        }
    }

    PixelRowKernels kernels_ = SelectPixelRows(GetParam().level);
    PixelRowKernels plain_ = ScalarPixelRows();
    SampleConverter converter_{GetParam().bit_depth};
};

// Every 16-bit value as luma, cb and cr of a result, in an order that puts
// neighbours far apart: every rounding case of a sample and of an average,
// and the values beyond the sample range that are clipped.
TEST_P(EncodeChromaRowKernels, EveryFilterValueEncodesAsThePlainSteps) {
    constexpr int32_t kEveryValue = 1 << 16;
    for (const int32_t rows : {1, 2}) {
        const int32_t width = kEveryValue / rows;
        ChromaRow row = Decoded(rows, width, GetParam().shift_x, converter_, 3);
        for (int32_t i = 0; i < kEveryValue; ++i) {
            const auto value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(i) * 40503U));
            row.result[static_cast<std::size_t>(i)] =
                Pixel{value, static_cast<int16_t>(~value), static_cast<int16_t>(value ^ 0x5555)};
        }
        ExpectSameSamples(row, std::to_string(rows) + " rows");
    }
}

// Every sum that the colour differences under one chroma sample can have,
// as cb and, in the opposite order, as cr: each rounding case of an
// average, and the sums beyond a word at both ends, whose averages lie far
// beyond the range. The sum of n values is spread over them as evenly as
// it goes, so that none leaves a word.
std::vector<int32_t> Spread(int32_t sum, int32_t count) {
    const int32_t low = sum >= 0 ? sum / count : -((-sum + count - 1) / count);
    std::vector<int32_t> values(static_cast<std::size_t>(count), low);
    for (int32_t i = 0; i < sum - low * count; ++i) {
        ++values[static_cast<std::size_t>(i)];
    }
    return values;
}

TEST_P(EncodeChromaRowKernels, EverySumUnderAChromaSampleEncodesAsThePlainSteps) {
    const int32_t columns = 1 << GetParam().shift_x;
    for (const int32_t rows : {1, 2}) {
        const int32_t count = columns * rows;
        const int32_t lowest = INT16_MIN * count;
        const int32_t highest = INT16_MAX * count;
        const int32_t sums = highest - lowest + 1;
        ChromaRow row = Decoded(rows, sums * columns, GetParam().shift_x, converter_, 5);
        for (int32_t i = 0; i < sums; ++i) {
            const std::vector<int32_t> cb = Spread(lowest + i, count);
            const std::vector<int32_t> cr = Spread(highest - i, count);
            for (int32_t k = 0; k < count; ++k) {
                const int32_t at = (k / columns) * row.width + i * columns + k % columns;
                Pixel& pixel = row.result[static_cast<std::size_t>(at)];
                pixel.cb = static_cast<int16_t>(cb[static_cast<std::size_t>(k)]);
                pixel.cr = static_cast<int16_t>(cr[static_cast<std::size_t>(k)]);
            }
        }
        ExpectSameSamples(row, std::to_string(rows) + " rows");
    }
}

// A lone change in one component at every column of every width up to 40
// (each tail a block leaves), in either row: the samples over it take the
// change, every other comes back as it was.
TEST_P(EncodeChromaRowKernels, ALoneChangeAnywhereEncodesAsThePlainSteps) {
    for (const int32_t rows : {1, 2}) {
        for (int32_t width = 1; width <= 40; ++width) {
            const ChromaRow decoded = Decoded(rows, width, GetParam().shift_x, converter_, static_cast<uint32_t>(width));
            ExpectSameSamples(decoded, "nothing changed, width " + std::to_string(width));
            for (int32_t at = 0; at < rows * width; ++at) {
                for (int16_t Pixel::*component : {&Pixel::y, &Pixel::cb, &Pixel::cr}) {
                    ChromaRow row = decoded;
                    row.result[static_cast<std::size_t>(at)].*component = static_cast<int16_t>(1000 + at);
                    ExpectSameSamples(row, std::to_string(rows) + " rows, width " + std::to_string(width) +
                                               ", pixel " + std::to_string(at));
                }
            }
        }
    }
}

// Rows of SD width where random pixels changed, densely and sparsely.
TEST_P(EncodeChromaRowKernels, RandomChangesEncodeAsThePlainSteps) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> any_value(-32768, 32767);
    for (const int32_t rows : {1, 2}) {
        for (const int percent_changed : {1, 15, 60}) {
            ChromaRow row = Decoded(rows, 720, GetParam().shift_x, converter_, 9);
            for (Pixel& pixel : row.result) {
                for (int16_t Pixel::*component : {&Pixel::y, &Pixel::cb, &Pixel::cr}) {
                    if (percent(random) < percent_changed) {
                        pixel.*component = static_cast<int16_t>(any_value(random) / 8);
                    }
                }
            }
            ExpectSameSamples(row, std::to_string(rows) + " rows, " + std::to_string(percent_changed) + "%");
        }
    }
}

// Beyond 12 bits no one-pass encoding is chosen, as several samples share
// a filter value, and the vector forms cannot take the scale in words: a
// kernel handed such a scale all the same gives what the plain form of one
// pass gives, for every 16-bit value.
template <int32_t kShiftX>
void PlainOnePass(const Pixel* result, int32_t rows, int32_t width, const SampleScale& luma,
                  const SampleScale& chroma, uint8_t* first_luma_row, uint8_t* cb_row, uint8_t* cr_row) {
    rows::EncodeChromaRowFrom<uint16_t, kShiftX>(0, result, rows, width, luma, chroma, first_luma_row, cb_row, cr_row);
}

TEST(EncodeChromaRowBeyondTwelveBits, KernelsGiveThePlainFormOfOnePass) {
    const PixelRowKernels kernels = SelectPixelRows(CpuLevel::kAvx2);
    if (kernels.level != CpuLevel::kAvx2) {
        GTEST_SKIP() << "this processor lacks avx2";
    }
    constexpr std::array<PixelRowKernels::EncodeChromaRow, PixelRowKernels::kChromaShifts> kPlain = {
        PlainOnePass<0>, PlainOnePass<1>, PlainOnePass<2>};
    constexpr int32_t kWidth = 1 << 15;
    for (const int32_t depth : {14, 16}) {
        const SampleConverter converter(depth);
        for (int32_t shift = 0; shift < PixelRowKernels::kChromaShifts; ++shift) {
            const PixelRowKernels::EncodeChromaRow kernel = kernels.encode_chroma_row[1][shift];
            if (kernel == nullptr) {
                continue;
            }
            ChromaRow row(2, kWidth, shift, 2);
            for (std::size_t i = 0; i < row.result.size(); ++i) {
                const auto value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(i) * 40503U));
                row.result[i] = Pixel{value, static_cast<int16_t>(~value), static_cast<int16_t>(value ^ 0x5555)};
            }
            ChromaRow expected = row;
            kPlain[static_cast<std::size_t>(shift)](row.result.data(), row.rows, row.width, converter.luma_scale(),
                                                     converter.chroma_scale(), expected.luma.data(),
                                                     expected.cb.data(), expected.cr.data());
            kernel(row.result.data(), row.rows, row.width, converter.luma_scale(), converter.chroma_scale(),
                   row.luma.data(), row.cb.data(), row.cr.data());
            const std::string where = std::to_string(depth) + " bits, shift " + std::to_string(shift);
            EXPECT_TRUE(row.luma == expected.luma) << where;
            EXPECT_TRUE(row.cb == expected.cb) << where;
            EXPECT_TRUE(row.cr == expected.cr) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachLevelAndLayout, EncodeChromaRowKernels, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             return std::string(CpuLevelName(info.param.level)) + "_" +
                                    std::to_string(info.param.bit_depth) + "bits_shift" +
                                    std::to_string(info.param.shift_x);
                         });

}  // namespace
}  // namespace medianfilter::host
