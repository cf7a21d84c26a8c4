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

}  // namespace
}  // namespace medianfilter::host

BENCHMARK_MAIN();
