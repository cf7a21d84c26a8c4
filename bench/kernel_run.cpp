#include <vector>

#include "bench/bench_cases.h"
#include "filter/filter_state.h"

namespace medianfilter::bench {
namespace {

class KernelRun final : public BenchRun {
public:
    KernelRun(const KernelCase& kernel_case, const BenchClip& clip, CpuLevel level)
        : case_(kernel_case), clip_(clip), work_(clip.current.size()) {
        FilterSettings settings = DefaultSettings();
        settings.checkbox_values[kCheckWindow3x3] = kernel_case.window == kSquareWindow ? kCheckboxOn : kCheckboxOff;
        ChooseKernels(state_, level);
        ComputeDerivedParameters(state_, settings.slider_values.data(), settings.checkbox_values.data());
        Ensure(buffers_, clip.geometry, CombMapNeed::kNeeded);
    }
    ~KernelRun() override { Release(buffers_); }

    void Prepare() override {}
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
            case KernelKind::kMedianPass: return RunPass();
        }
        return 0;
    }
    int64_t RunPass() {
        const bool gated = case_.gate == kWithGate;
        const MedianPassJob job{clip_.current.data(),
                                work_.data(),
                                gated ? clip_.previous.data() : nullptr,
                                gated ? clip_.next.data() : nullptr,
                                clip_.geometry,
                                state_.median_threshold,
                                state_.temporal_threshold,
                                &buffers_};
        return state_.kernels.median_pass[case_.window][case_.rows][case_.gate](job);
    }

    const KernelCase& case_;
    const BenchClip& clip_;
    FilterState state_{};
    WorkBuffers buffers_{};
    std::vector<Pixel> work_;
    volatile int64_t sink_ = 0;
};

}  // namespace

std::unique_ptr<BenchRun> MakeKernelRun(const KernelCase& kernel_case, const BenchClip& clip, CpuLevel level) {
    return std::make_unique<KernelRun>(kernel_case, clip, level);
}

}  // namespace medianfilter::bench
