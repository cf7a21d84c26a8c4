// The command-line host's share of the work on a 720 x 480 4:2:0 frame: the
// conversion of its samples to the filter's scale and back, as a ratio to
// the filter itself with default settings, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "host/filter_instance.h"
#include "host/frame_limits.h"
#include "host/picture_conversion.h"
#include "host/pixel_rows.h"
#include "host/sample_conversion.h"
#include "host/y4m_header.h"

namespace medianfilter::host {
namespace {

constexpr char kHeader[] = "YUV4MPEG2 W720 H480 F30000:1001 It A10:11 C420jpeg";
constexpr int kImpulseEvery = 97;  // one speck in about a hundred pixels

class NullServices final : public FrameServices {
public:
    const Pixel* GetFrameImage(int32_t) override { return nullptr; }
    int32_t IsWritingOutput() override { return kWritingOutput; }
};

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
        current = decoded;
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
// few pixels changed (as on tape dropouts) and where many did (noise).
constexpr int32_t kRowWidth = 720;
constexpr int32_t kRows = 16;
constexpr int kRepeats = 200;

template <typename Run>
double SecondsOf(Run run) {
    const auto start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        run();
    }
    return Seconds(start);
}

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
    double seconds[4][2] = {};
    for (auto _ : bench) {
        int kind = 0;
        for (const PixelRowKernels* kernels : {&fast, &plain}) {
            const int which = kernels == &fast ? 0 : 1;
            seconds[kind][which] += SecondsOf([&] { decode(*kernels); });
            seconds[kind + 1][which] += SecondsOf([&] { interleave(*kernels); });
            seconds[kind + 2][which] += SecondsOf([&] { encode(*kernels, few); });
            seconds[kind + 3][which] += SecondsOf([&] { encode(*kernels, many); });
        }
        benchmark::DoNotOptimize(luma_row.data());
    }
    bench.SetLabel(CpuLevelName(fast.level));
    bench.counters["decode_x_plain"] = seconds[0][0] / seconds[0][1];
    bench.counters["interleave_x_plain"] = seconds[1][0] / seconds[1][1];
    bench.counters["encode_few_x_plain"] = seconds[2][0] / seconds[2][1];
    bench.counters["encode_many_x_plain"] = seconds[3][0] / seconds[3][1];
}
BENCHMARK(RowKernelsAgainstPlain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace medianfilter::host

BENCHMARK_MAIN();
