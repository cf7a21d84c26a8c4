#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/bench_cases.h"
#include "filter/banded_frame.h"
#include "filter/filter_state.h"

namespace medianfilter::bench {
namespace {

class KernelRun final : public BenchRun {
public:
    KernelRun(const KernelCase& kernel_case, const BenchClip& clip, CpuLevel level)
        : case_(kernel_case),
          clip_(clip),
          work_(clip.current.size()),
          band_buffer_(static_cast<size_t>(BandBufferRows(kBenchBandRows)) * clip.geometry.stride),
          band_target_(static_cast<size_t>(BandBufferRows(kBenchBandRows)) * clip.geometry.stride) {
        FilterSettings settings = DefaultSettings();
        settings.checkbox_values[kCheckWindow3x3] = kernel_case.window == kSquareWindow ? kCheckboxOn : kCheckboxOff;
        ChooseKernels(state_, level);
        ComputeDerivedParameters(state_, settings.slider_values.data(), settings.checkbox_values.data());
        Ensure(buffers_, clip.geometry, CombMapNeed::kNeeded);
        comb_count_limit_ = CombCountLimit(settings.slider_values.data());
        bob_count_limit_ = BobCountLimit(settings.slider_values.data());
    }
    ~KernelRun() override { Release(buffers_); }

    void Prepare() override {}
    // Storing into a volatile member keeps the result in use, so the compiler cannot drop the
    // kernel's work.
    void Run() override { sink_ = RunKernel(); }

private:
    int64_t RunKernel() {
        const KernelTable& kernels = state_.kernels;
        const Pixel* image = clip_.current.data();
        CombCountJob count{image, clip_.geometry, state_.comb_level, &buffers_, nullptr};
        switch (case_.kind) {
            case KernelKind::kCount: return kernels.count_combs(count);
            case KernelKind::kCountWithMap: count.map = buffers_.comb_map; return kernels.count_combs(count);
            case KernelKind::kRawCount: return kernels.count_combs_raw(count);
            case KernelKind::kBobCount:
                return kernels.bob_count(
                    BobCountJob{image, work_.data(), clip_.geometry, state_.comb_level, &buffers_});
            case KernelKind::kBobCountOnly:
                return kernels.bob_count_only(
                    BobCountJob{image, work_.data(), clip_.geometry, state_.comb_level, &buffers_});
            case KernelKind::kMedianPass: return RunPass();
            case KernelKind::kMedianPassBands: return RunPassBands();
            case KernelKind::kCountAndPass: return RunCountAndPass();
            case KernelKind::kBobAndPass: return RunBobAndPass();
            case KernelKind::kCountBands: return RunBands(kCombCountBandHalo, kernels.count_combs_band, true);
            case KernelKind::kBobCountOnlyBands: return RunBands(kBobCountBandHalo, kernels.bob_count_band, true);
            case KernelKind::kBandCopies: return RunBands(kCombCountBandHalo, nullptr, true);
            case KernelKind::kCountBandsInFrame:
                return RunBands(kCombCountBandHalo, kernels.count_combs_band, false);
            case KernelKind::kBobCountOnlyBandsInFrame:
                return RunBands(kBobCountBandHalo, kernels.bob_count_band, false);
        }
        return 0;
    }
    // Band after band: its rows and halo copied into the one band buffer
    // (or read where the frame holds them), then counted there (with no
    // kernel, only copied).
    int64_t RunBands(int32_t halo, CombCountBandKernel kernel, bool copied) {
        const FrameGeometry& geometry = clip_.geometry;
        int64_t total = 0;
        for (int32_t first = 0; first < geometry.height; first += kBenchBandRows) {
            const int32_t end = std::min(geometry.height, first + kBenchBandRows);
            const int32_t top = std::max(0, first - halo);
            const int32_t bottom = std::min(geometry.height, end + halo);
            const Pixel* held = clip_.current.data() + static_cast<int64_t>(top) * geometry.stride;
            if (copied) {
                const size_t pixels = static_cast<size_t>(bottom - top) * geometry.stride;
                std::memcpy(band_buffer_.data(), held, pixels * sizeof(Pixel));
                held = band_buffer_.data();
            }
            if (kernel != nullptr) {
                const FrameBand band{geometry, top, first, end};
                total += kernel(CombCountBandJob{held, band, state_.comb_level, &buffers_});
            } else {
                total += held[static_cast<size_t>(first - top) * geometry.stride].y;
            }
        }
        return total;
    }
    // A level without the fused kernel counts and then passes, as a frame
    // does there.
    int64_t RunCountAndPass() {
        const KernelTable& kernels = state_.kernels;
        const MedianPassJob job = PassJob();
        const CountAndPassKernel fused = kernels.count_and_pass[case_.window][case_.gate];
        if (fused != nullptr) {
            return fused(CountAndPassJob{job, state_.comb_level, comb_count_limit_}).comb_count;
        }
        const int32_t count =
            kernels.count_combs(CombCountJob{job.source, job.geometry, state_.comb_level, &buffers_, nullptr});
        return count > comb_count_limit_ ? count : kernels.median_pass[case_.window][kAdjacentRows][case_.gate](job);
    }
    // Likewise the bob count and then the pass, as a frame judged
    // interlaced runs them there.
    int64_t RunBobAndPass() {
        const KernelTable& kernels = state_.kernels;
        const MedianPassJob job = PassJob();
        const BobAndPassKernel fused = kernels.bob_and_pass[case_.window][case_.rows][case_.gate];
        if (fused != nullptr) {
            return fused(BobAndPassJob{job, state_.comb_level, bob_count_limit_}).bob_count;
        }
        const int32_t count =
            kernels.bob_count_only(BobCountJob{job.source, nullptr, job.geometry, state_.comb_level, &buffers_});
        const bool pass_wanted = (count > bob_count_limit_) == (case_.rows == kAdjacentRows);
        return pass_wanted ? kernels.median_pass[case_.window][case_.rows][case_.gate](job) : count;
    }
    MedianPassJob PassJob() {
        const bool gated = case_.gate == kWithGate;
        return MedianPassJob{clip_.current.data(),
                             work_.data(),
                             gated ? clip_.previous.data() : nullptr,
                             gated ? clip_.next.data() : nullptr,
                             clip_.geometry,
                             state_.median_threshold,
                             state_.temporal_threshold,
                             &buffers_};
    }
    int64_t RunPass() { return state_.kernels.median_pass[case_.window][case_.rows][case_.gate](PassJob()); }
    // Each band reads its rows and halo where the frame holds them, so that
    // the row measures the pass and not a decoding of its rows; its result
    // goes into one target buffer of a band and its halo, reused band after
    // band as a host's is.
    int64_t RunPassBands() {
        const MedianPassBandKernel kernel = state_.kernels.median_pass_band[case_.window][case_.rows];
        const FrameGeometry& geometry = clip_.geometry;
        const int32_t halo = case_.rows == kFieldRows ? kFieldPassBandHalo : kProgressivePassBandHalo;
        int64_t replaced = 0;
        for (int32_t first = 0; first < geometry.height; first += kBenchBandRows) {
            const int32_t end = std::min(geometry.height, first + kBenchBandRows);
            const int32_t top = std::max(0, first - halo);
            replaced += kernel(MedianPassBandJob{clip_.current.data() + PixelIndex(geometry, 0, top),
                                                 band_target_.data(), FrameBand{geometry, top, first, end},
                                                 state_.median_threshold, &buffers_});
        }
        return replaced;
    }

    const KernelCase& case_;
    const BenchClip& clip_;
    FilterState state_{};
    int32_t comb_count_limit_ = 0;
    int32_t bob_count_limit_ = 0;
    WorkBuffers buffers_{};
    std::vector<Pixel> work_;
    std::vector<Pixel> band_buffer_;
    std::vector<Pixel> band_target_;
    volatile int64_t sink_ = 0;
};

}  // namespace

std::unique_ptr<BenchRun> MakeKernelRun(const KernelCase& kernel_case, const BenchClip& clip, CpuLevel level) {
    return std::make_unique<KernelRun>(kernel_case, clip, level);
}

}  // namespace medianfilter::bench
