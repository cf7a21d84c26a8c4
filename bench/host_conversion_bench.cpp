// The command-line host's share of the work on a 720 x 480 4:2:0 frame: the
// conversion of its samples to the filter's scale and back, as a ratio to
// the filter itself with default settings, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/filter_instance.h"
#include "host/frame_limits.h"
#include "host/picture_conversion.h"
#include "host/pixel_rows.h"
#include "host/sample_conversion.h"
#include "host/y4m_header.h"

namespace medianfilter::host {
namespace {

// Describes 8-bit 4:2:0 at 720 x 480: 345600 luma bytes and 172800 chroma bytes, 518400 to a
// frame.
constexpr char kHeader[] = "YUV4MPEG2 W720 H480 F30000:1001 It A10:11 C420jpeg";
constexpr int kImpulseEvery = 97;  // one speck in about a hundred pixels

// Offers no neighbouring frames and reports that output is being written, so the filter has only
// the current frame to work with.
class NullServices final : public FrameServices {
public:
    const Pixel* GetFrameImage(int32_t) override { return nullptr; }
    int32_t IsWritingOutput() override { return kWritingOutput; }
};

// Fills a frame with luma between 90 and 110, specks of 200 and neutral chroma of 128. It writes
// one byte per sample, so it fits 8-bit formats only. The fixed seed repeats the same picture on
// every run.
std::vector<uint8_t> TexturedSamples(const VideoFormat& format) {
    std::vector<uint8_t> samples(FrameBytes(format));
    std::mt19937 generator(1);
    std::uniform_int_distribution<int> texture(90, 110);
    const std::size_t luma = LumaPlaneBytes(format);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool speck = i < luma && i % kImpulseEvery == 0;
        samples[i] = static_cast<uint8_t>(i < luma ? (speck ? 200 : texture(generator)) : 128);
    }
    return samples;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times decoding, filtering and encoding as three separate sums over the same iterations. The
// converter and the filter instance are built once, before the loop, so their setup counts in none
// of them.
void ConversionAgainstFilter(benchmark::State& bench) {
    const VideoFormat format = ParseY4mHeader(kHeader).format;
    const SampleConverter converter(format.bit_depth);
    const std::vector<uint8_t> samples = TexturedSamples(format);
    FilterInstance filter(DefaultSettings(), FilterGeometry(format), CombMapNeed::kNotNeeded,
                          InstanceSetup{CpuCapFromEnvironment(), {}});
    NullServices services;
    std::vector<Pixel> decoded, current, work(static_cast<std::size_t>(format.width) * format.height);
    std::vector<uint8_t> output;
    double decode_seconds = 0;
    double encode_seconds = 0;
    double filter_seconds = 0;
    for (auto _ : bench) {
        auto start = std::chrono::steady_clock::now();
        DecodePicture(format, converter, samples, decoded);
        decode_seconds += Seconds(start);
        // The filter works on a copy because encoding needs the decoded picture as it was before
        // filtering. The copy lies between the timed spans and counts as neither conversion nor
        // filtering.
        current = decoded;
        // Built anew in each iteration, after the assignment: current is empty at first, and its
        // storage exists only once it has been assigned.
        FrameBuffers frame{current.data(), work.data(), FilterGeometry(format), 1, 3};
        start = std::chrono::steady_clock::now();
        filter.Process(frame, services, nullptr);
        filter_seconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        EncodePicture(format, converter, samples, decoded.data(), frame.current_image, output);
        encode_seconds += Seconds(start);
        benchmark::DoNotOptimize(output.data());
    }
    const double conversion_seconds = decode_seconds + encode_seconds;
    // The share is a part of the whole, the other counters are multiples of the filter's time.
    // With decoding 1, encoding 2 and filtering 9, the share is 3/12 = 0.25 and x_filter is 3/9 =
    // 0.33.
    bench.counters["conversion_share"] = conversion_seconds / (conversion_seconds + filter_seconds);
    bench.counters["x_filter"] = conversion_seconds / filter_seconds;
    bench.counters["decode_x_filter"] = decode_seconds / filter_seconds;
    bench.counters["encode_x_filter"] = encode_seconds / filter_seconds;
}
BENCHMARK(ConversionAgainstFilter)->Unit(benchmark::kMillisecond);


// The row kernels of the best level against the plain ones, on rows of SD
// width that stay in the cache, so that the ratio shows the kernels' own
// work rather than the memory's: decoding 8-bit luma samples, interleaving
// 4:2:0 rows into pixels, and finding the changes of an encoded row where
// few pixels changed (as on tape dropouts) and where many did (noise). The
// one-pass forms of 8-bit 4:2:x go against the two steps they replace at
// the same level: decoding a row (its luma and chroma samples, then the
// interleave), and encoding the two pixel rows of a chroma row (each row's
// changes, then the chroma averages).
constexpr int32_t kRowWidth = 720;
// Must stay even, as the encoding comparisons take the rows in pairs.
constexpr int32_t kRows = 16;
constexpr int kRepeats = 200;

// Returns the total of all repeats, not the mean. Each counter divides two such totals, so the
// factor of 200 cancels.
template <typename Run>
double SecondsOf(Run run) {
    const auto start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        run();
    }
    return Seconds(start);
}

// Changes pixel 0 and every pixel a multiple of `every` after it, in luma and cb but not in cr. A
// step of 6 over 11520 pixels changes 1920 of them, a step of 50 changes 231. The step must be
// positive, or the loop would not advance.
std::vector<Pixel> ChangedEvery(const std::vector<Pixel>& pixels, int every) {
    std::vector<Pixel> changed = pixels;
    for (std::size_t i = 0; i < changed.size(); i += static_cast<std::size_t>(every)) {
        changed[i].y = static_cast<int16_t>(changed[i].y + 100);
        changed[i].cb = static_cast<int16_t>(changed[i].cb + 7);
    }
    return changed;
}

void RowKernelsAgainstPlain(benchmark::State& bench) {
    const SampleConverter converter(8, CpuCapFromEnvironment());
    const PixelRowKernels& fast = converter.rows();
    const PixelRowKernels plain = ScalarPixelRows();
    const SampleDecoding decoding = converter.luma_decoding();
    std::mt19937 generator(3);
    std::uniform_int_distribution<int> any_sample(0, 255);
    std::vector<uint8_t> samples(static_cast<std::size_t>(kRowWidth) * kRows);
    for (uint8_t& sample : samples) {
        sample = static_cast<uint8_t>(any_sample(generator));
    }
    std::vector<int16_t> luma(samples.size()), chroma(samples.size() / 2);
    std::vector<Pixel> pixels(samples.size());
    plain.decode_samples[0](samples.data(), static_cast<int32_t>(samples.size()), decoding, luma.data());
    plain.decode_samples[0](samples.data(), static_cast<int32_t>(chroma.size()), decoding, chroma.data());
    plain.interleave[1](luma.data(), chroma.data(), chroma.data(), static_cast<int32_t>(pixels.size()), pixels.data());
    const std::vector<Pixel> few = ChangedEvery(pixels, 50);
    const std::vector<Pixel> many = ChangedEvery(pixels, 6);
    std::vector<uint8_t> luma_row(samples), marks(2 * pixels.size());
    const auto decode = [&](const PixelRowKernels& kernels) {
        for (int32_t row = 0; row < kRows; ++row) {
            kernels.decode_samples[0](samples.data() + row * kRowWidth, kRowWidth, decoding,
                                      luma.data() + row * kRowWidth);
        }
    };
    const auto interleave = [&](const PixelRowKernels& kernels) {
        for (int32_t row = 0; row < kRows; ++row) {
            kernels.interleave[1](luma.data() + row * kRowWidth, chroma.data(), chroma.data(), kRowWidth,
                                  pixels.data() + row * kRowWidth);
        }
    };
    const auto encode = [&](const PixelRowKernels& kernels, const std::vector<Pixel>& result) {
        for (int32_t row = 0; row < kRows; ++row) {
            const std::size_t at = static_cast<std::size_t>(row) * kRowWidth;
            kernels.encode_row[0](pixels.data() + at, result.data() + at, kRowWidth, converter.luma_scale(),
                                  luma_row.data() + at, marks.data() + at, marks.data() + pixels.size() + at);
        }
    };
    const SampleDecoding chroma_decoding = converter.chroma_decoding();
    const auto decode_two_steps = [&] {
        for (int32_t row = 0; row < kRows; ++row) {
            fast.decode_samples[0](samples.data() + row * kRowWidth, kRowWidth, decoding,
                                   luma.data() + row * kRowWidth);
            fast.decode_samples[0](samples.data(), kRowWidth / 2, chroma_decoding, chroma.data());
            fast.decode_samples[0](samples.data() + kRowWidth / 2, kRowWidth / 2, chroma_decoding,
                                   chroma.data() + kRowWidth / 2);
            fast.interleave[1](luma.data() + row * kRowWidth, chroma.data(), chroma.data() + kRowWidth / 2, kRowWidth,
                               pixels.data() + row * kRowWidth);
        }
    };
    const auto decode_one_pass = [&] {
        for (int32_t row = 0; row < kRows; ++row) {
            fast.decode_row[0][1](samples.data() + row * kRowWidth, samples.data(), samples.data() + kRowWidth / 2,
                                  kRowWidth, decoding, chroma_decoding, pixels.data() + row * kRowWidth);
        }
    };
    // The chroma averages read the result, and the one pass relies on
    // decoded pixels that give their samples back: both work on a decoded
    // picture and a result with changes of real filter values.
    std::vector<Pixel> decoded(pixels.size());
    for (int32_t row = 0; row < kRows; ++row) {
        rows::DecodeRowFrom<uint8_t, 1>(samples.data() + row * kRowWidth, samples.data(),
                                        samples.data() + kRowWidth / 2, 0, kRowWidth, decoding, chroma_decoding,
                                        decoded.data() + row * kRowWidth);
    }
    const std::vector<Pixel> changed = ChangedEvery(decoded, 6);
    std::vector<uint8_t> chroma_rows(kRowWidth), chroma_marks(2 * kRowWidth);
    const SampleScale luma_scale = converter.luma_scale();
    const SampleScale chroma_scale = converter.chroma_scale();
    const auto encode_two_steps = [&] {
        for (int32_t row = 0; row < kRows; row += 2) {
            const std::size_t at = static_cast<std::size_t>(row) * kRowWidth;
            bool any = false;
            for (const std::size_t pixel_row : {at, at + kRowWidth}) {
                any = fast.encode_row[0](decoded.data() + pixel_row, changed.data() + pixel_row, kRowWidth,
                                         luma_scale, luma_row.data() + pixel_row, chroma_marks.data(),
                                         chroma_marks.data() + kRowWidth) ||
                      any;
            }
            if (any) {
                fast.average_chroma[0][1](changed.data() + at, 2, kRowWidth, chroma_scale, chroma_marks.data(),
                                          chroma_marks.data() + kRowWidth, chroma_rows.data(),
                                          chroma_rows.data() + kRowWidth / 2);
                std::fill(chroma_marks.begin(), chroma_marks.end(), uint8_t{0});
            }
        }
    };
    const auto encode_one_pass = [&] {
        for (int32_t row = 0; row < kRows; row += 2) {
            const std::size_t at = static_cast<std::size_t>(row) * kRowWidth;
            fast.encode_chroma_row[0][1](changed.data() + at, 2, kRowWidth, luma_scale, chroma_scale,
                                         luma_row.data() + at, chroma_rows.data(), chroma_rows.data() + kRowWidth / 2);
        }
    };
    const bool one_pass = fast.decode_row[0][1] != nullptr && fast.encode_chroma_row[0][1] != nullptr;
    double seconds[6][2] = {};
    for (auto _ : bench) {
        int kind = 0;
        for (const PixelRowKernels* kernels : {&fast, &plain}) {
            const int which = kernels == &fast ? 0 : 1;
            seconds[kind][which] += SecondsOf([&] { decode(*kernels); });
            seconds[kind + 1][which] += SecondsOf([&] { interleave(*kernels); });
            seconds[kind + 2][which] += SecondsOf([&] { encode(*kernels, few); });
            seconds[kind + 3][which] += SecondsOf([&] { encode(*kernels, many); });
        }
        if (one_pass) {
            seconds[4][0] += SecondsOf(decode_one_pass);
            seconds[4][1] += SecondsOf(decode_two_steps);
            seconds[5][0] += SecondsOf(encode_one_pass);
            seconds[5][1] += SecondsOf(encode_two_steps);
        }
        benchmark::DoNotOptimize(luma_row.data());
        benchmark::DoNotOptimize(chroma_rows.data());
    }
    if (one_pass) {
        bench.counters["decode_row_x_two_steps"] = seconds[4][0] / seconds[4][1];
        bench.counters["encode_chroma_row_x_two_steps"] = seconds[5][0] / seconds[5][1];
    }
    bench.SetLabel(CpuLevelName(fast.level));
    bench.counters["decode_x_plain"] = seconds[0][0] / seconds[0][1];
    bench.counters["interleave_x_plain"] = seconds[1][0] / seconds[1][1];
    bench.counters["encode_few_x_plain"] = seconds[2][0] / seconds[2][1];
    bench.counters["encode_many_x_plain"] = seconds[3][0] / seconds[3][1];
}
BENCHMARK(RowKernelsAgainstPlain)->Unit(benchmark::kMillisecond);

// The one-pass row decoding of each layout against the two steps it
// replaces at the same level (each plane row's samples, then the
// interleave), on rows of SD width that stay in the cache, at the depth
// given: bytes per sample, horizontal chroma shift and depth as arguments.
void OnePassDecodingOfEachLayout(benchmark::State& bench) {
    const auto bytes = static_cast<int32_t>(bench.range(0));
    const auto shift = static_cast<int32_t>(bench.range(1));
    const SampleConverter converter(static_cast<int32_t>(bench.range(2)));
    const PixelRowKernels& fast = converter.rows();
    const PixelRowKernels::DecodeRow one_pass = fast.decode_row[bytes - 1][shift];
    bench.SetLabel(CpuLevelName(fast.level));
    if (one_pass == nullptr) {
        bench.SkipWithError("no one-pass decoding for this layout at this level");
        return;
    }
    const int32_t chroma_width = (kRowWidth + (1 << shift) - 1) >> shift;
    const auto row_bytes = static_cast<std::size_t>(kRowWidth * bytes);
    const auto chroma_bytes = static_cast<std::size_t>(chroma_width * bytes);
    std::vector<uint8_t> luma_rows(row_bytes * kRows), chroma_rows(chroma_bytes * 2 * kRows);
    std::mt19937 generator(3);
    std::uniform_int_distribution<int> sample(0, converter.max_sample());
    for (std::vector<uint8_t>* plane : {&luma_rows, &chroma_rows}) {
        for (std::size_t at = 0; at < plane->size(); at += static_cast<std::size_t>(bytes)) {
            const int value = sample(generator);
            std::memcpy(plane->data() + at, &value, static_cast<std::size_t>(bytes));
        }
    }
    const SampleDecoding luma = converter.luma_decoding();
    const SampleDecoding chroma = converter.chroma_decoding();
    std::vector<Pixel> pixels(static_cast<std::size_t>(kRowWidth) * kRows);
    std::vector<int16_t> luma_values(kRowWidth), cb_values(chroma_width), cr_values(chroma_width);
    const auto cb_row = [&](int32_t row) { return chroma_rows.data() + 2 * row * chroma_bytes; };
    const auto cr_row = [&](int32_t row) { return cb_row(row) + chroma_bytes; };
    const auto decode_one_pass = [&] {
        for (int32_t row = 0; row < kRows; ++row) {
            one_pass(luma_rows.data() + row * row_bytes, cb_row(row), cr_row(row), kRowWidth, luma, chroma,
                     pixels.data() + row * kRowWidth);
        }
    };
    const auto decode_two_steps = [&] {
        for (int32_t row = 0; row < kRows; ++row) {
            fast.decode_samples[bytes - 1](luma_rows.data() + row * row_bytes, kRowWidth, luma, luma_values.data());
            fast.decode_samples[bytes - 1](cb_row(row), chroma_width, chroma, cb_values.data());
            fast.decode_samples[bytes - 1](cr_row(row), chroma_width, chroma, cr_values.data());
            fast.interleave[shift](luma_values.data(), cb_values.data(), cr_values.data(), kRowWidth,
                                   pixels.data() + row * kRowWidth);
        }
    };
    double one_pass_seconds = 0;
    double two_steps_seconds = 0;
    for (auto _ : bench) {
        one_pass_seconds += SecondsOf(decode_one_pass);
        two_steps_seconds += SecondsOf(decode_two_steps);
        benchmark::DoNotOptimize(pixels.data());
    }
    bench.counters["one_pass_x_two_steps"] = one_pass_seconds / two_steps_seconds;
}
BENCHMARK(OnePassDecodingOfEachLayout)
    ->ArgNames({"bytes", "shift", "depth"})
    ->Args({1, 1, 8})
    ->Args({1, 2, 8})
    ->Args({1, 0, 8})
    ->Args({2, 1, 10})
    ->Args({2, 1, 12})
    ->Args({2, 2, 10})
    ->Args({2, 0, 10})
    ->Args({2, 1, 16})
    ->Unit(benchmark::kMillisecond);

// The one-pass encoding of each layout that has one against the two steps
// it replaces at the same level, on SD rows that stay in the cache: each
// row's changes, then the chroma averages, over the pixel rows of each
// chroma row. Samples of every value within the depth, a result with
// changes of real filter values on every sixth pixel.
template <typename Sample>
double OnePassAgainstTwoSteps(int32_t bit_depth, int32_t shift_x, int32_t rows_per_chroma_row, double* two_steps) {
    const SampleConverter converter(bit_depth, CpuCapFromEnvironment());
    const PixelRowKernels& fast = converter.rows();
    constexpr std::size_t kBytes = sizeof(Sample);
    const int32_t chroma_width = kRowWidth >> shift_x;
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> any_sample(0, converter.max_sample());
    std::vector<uint8_t> luma_rows(static_cast<std::size_t>(kRowWidth) * kRows * kBytes);
    std::vector<uint8_t> chroma_rows(2 * static_cast<std::size_t>(chroma_width) * kBytes);
    for (std::vector<uint8_t>* plane : {&luma_rows, &chroma_rows}) {
        for (std::size_t at = 0; at < plane->size(); at += kBytes) {
            const auto sample = static_cast<Sample>(any_sample(generator));
            std::memcpy(plane->data() + at, &sample, kBytes);
        }
    }
    uint8_t* cb_row = chroma_rows.data();
    uint8_t* cr_row = cb_row + static_cast<std::size_t>(chroma_width) * kBytes;
    std::vector<Pixel> decoded(static_cast<std::size_t>(kRowWidth) * kRows);
    for (int32_t row = 0; row < kRows; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * kRowWidth;
        const auto decode_row = shift_x == 0   ? rows::DecodeRowFrom<Sample, 0>
                                : shift_x == 1 ? rows::DecodeRowFrom<Sample, 1>
                                               : rows::DecodeRowFrom<Sample, 2>;
        decode_row(luma_rows.data() + at * kBytes, cb_row, cr_row, 0, kRowWidth, converter.luma_decoding(),
                   converter.chroma_decoding(), decoded.data() + at);
    }
    const std::vector<Pixel> changed = ChangedEvery(decoded, 6);
    std::vector<uint8_t> marks(2 * kRowWidth);
    const int32_t index = kBytes - 1;
    const auto encode_two_steps = [&] {
        for (int32_t row = 0; row < kRows; row += rows_per_chroma_row) {
            bool any = false;
            for (int32_t pixel_row = row; pixel_row < row + rows_per_chroma_row; ++pixel_row) {
                const std::size_t at = static_cast<std::size_t>(pixel_row) * kRowWidth;
                any = fast.encode_row[index](decoded.data() + at, changed.data() + at, kRowWidth,
                                             converter.luma_scale(), luma_rows.data() + at * kBytes, marks.data(),
                                             marks.data() + kRowWidth) ||
                      any;
            }
            if (any) {
                fast.average_chroma[index][shift_x](changed.data() + static_cast<std::size_t>(row) * kRowWidth,
                                                    rows_per_chroma_row, kRowWidth, converter.chroma_scale(),
                                                    marks.data(), marks.data() + kRowWidth, cb_row, cr_row);
                std::fill(marks.begin(), marks.end(), uint8_t{0});
            }
        }
    };
    const auto encode_one_pass = [&] {
        for (int32_t row = 0; row < kRows; row += rows_per_chroma_row) {
            const std::size_t at = static_cast<std::size_t>(row) * kRowWidth;
            fast.encode_chroma_row[index][shift_x](changed.data() + at, rows_per_chroma_row, kRowWidth,
                                                   converter.luma_scale(), converter.chroma_scale(),
                                                   luma_rows.data() + at * kBytes, cb_row, cr_row);
        }
    };
    *two_steps += SecondsOf(encode_two_steps);
    const double one_pass = SecondsOf(encode_one_pass);
    benchmark::DoNotOptimize(luma_rows.data());
    benchmark::DoNotOptimize(chroma_rows.data());
    return one_pass;
}

struct OnePassLayout {
    const char* name;
    int32_t bit_depth;
    int32_t shift_x;
    int32_t rows_per_chroma_row;
};

constexpr OnePassLayout kOnePassLayouts[] = {
    {"420", 8, 1, 2},     {"422", 8, 1, 1},     {"420p10", 10, 1, 2},
    {"422p10", 10, 1, 1}, {"422p12", 12, 1, 1}, {"411", 8, 2, 1},
    {"444", 8, 0, 1},     {"444p10", 10, 0, 1},
};

void OnePassEncodingAgainstTwoSteps(benchmark::State& bench) {
    const OnePassLayout& layout = kOnePassLayouts[bench.range(0)];
    const SampleConverter converter(layout.bit_depth, CpuCapFromEnvironment());
    const int32_t index = layout.bit_depth > 8 ? 1 : 0;
    if (converter.rows().encode_chroma_row[index][layout.shift_x] == nullptr) {
        bench.SkipWithError("no one-pass encoding for this layout at this level");
        return;
    }
    double one_pass = 0;
    double two_steps = 0;
    for (auto _ : bench) {
        one_pass += index == 0 ? OnePassAgainstTwoSteps<uint8_t>(layout.bit_depth, layout.shift_x,
                                                                 layout.rows_per_chroma_row, &two_steps)
                               : OnePassAgainstTwoSteps<uint16_t>(layout.bit_depth, layout.shift_x,
                                                                  layout.rows_per_chroma_row, &two_steps);
    }
    bench.SetLabel(std::string("C") + layout.name + " " + CpuLevelName(converter.rows().level));
    bench.counters["encode_chroma_row_x_two_steps"] = one_pass / two_steps;
}
BENCHMARK(OnePassEncodingAgainstTwoSteps)
    ->DenseRange(0, std::size(kOnePassLayouts) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace medianfilter::host

BENCHMARK_MAIN();
