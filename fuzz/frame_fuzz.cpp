// Runs frames of arbitrary geometry, settings, content and host answers
// through the per-frame sequence of filter instances, one per instruction-set
// level that the processor has, several frames per input, with the settings
// changed and the derived parameters recomputed between frames at any moment.
// The buffers are exactly as large as the host's. Every level must give the
// scalar reference's result bit for bit, and the reference's result must keep
// the rules that hold whatever the input.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "filter/banded_frame.h"
#include "filter/kernels.h"
#include "fuzz/banded_run.h"
#include "fuzz/frame_checks.h"
#include "fuzz/frame_plan.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/host_frame.h"
#include "fuzz/kernel_comparison.h"
#include "fuzz/level_run.h"

namespace medianfilter::fuzz {
namespace {

constexpr int32_t kMaxFramesPerInput = 4;
// Frames after the one that reaches this many pixels are left out, so that
// an input with a big frame stays fast.
constexpr int64_t kMaxPixelsPerInput = int64_t{1} << 20;
constexpr int32_t kNoKernelsChance = 32;
constexpr int32_t kFailingAllocationsChance = 8;
constexpr int32_t kNewGeometryChance = 3;
constexpr int32_t kMaxBandMultiples = 24;

bool SameKernels(const KernelTable& a, const KernelTable& b) {
    for (int32_t window = 0; window < kMedianWindowCount; ++window) {
        for (int32_t rows = 0; rows < kPassRowsCount; ++rows) {
            for (int32_t gate = 0; gate < kTemporalGateCount; ++gate) {
                if (a.median_pass[window][rows][gate] != b.median_pass[window][rows][gate]) {
                    return false;
                }
            }
        }
    }
    return a.count_combs == b.count_combs && a.count_combs_raw == b.count_combs_raw && a.bob_count == b.bob_count &&
           a.bob_count_only == b.bob_count_only;
}

// The scalar level first, then every level up to the processor's whose
// kernels are not all the ones below: a level that only repeats the
// reference's functions cannot differ from it.
std::vector<CpuLevel> LevelsToCompare() {
    std::vector<CpuLevel> levels{CpuLevel::kScalar};
    const KernelTable reference = ScalarKernels();
    for (int32_t level = 1; level <= static_cast<int32_t>(DetectCpuLevel()); ++level) {
        if (!SameKernels(SelectKernels(static_cast<CpuLevel>(level)), reference)) {
            levels.push_back(static_cast<CpuLevel>(level));
        }
    }
    return levels;
}

// Bands from the smallest a host may use to taller than most drawn frames.
int32_t BandRowsFor(const FrameGeometry& geometry) {
    const uint32_t spread = static_cast<uint32_t>(geometry.width) + static_cast<uint32_t>(geometry.height);
    return kBandRowMultiple * static_cast<int32_t>(1 + spread % kMaxBandMultiples);
}

void ChangeSettingsOrUpdate(FuzzInput& input, FilterSettings& settings,
                            std::vector<std::unique_ptr<LevelInstance>>& instances) {
    const int32_t choice = input.Range(0, 3);
    if ((choice & 1) != 0) {
        settings = DrawSettings(input);
    }
    if ((choice & 2) != 0) {
        for (const std::unique_ptr<LevelInstance>& instance : instances) {
            ComputeDerivedParameters(instance->state, settings.slider_values.data(), settings.checkbox_values.data());
        }
    }
}

void FilterOneFrame(const HostFrame& host, const FilterSettings& settings,
                    std::vector<std::unique_ptr<LevelInstance>>& instances, int32_t band_rows) {
    const NeighbourImages drawn = host.neighbours;
    const FrameOutcome reference = RunFrame(*instances[0], host, settings);
    CheckFrame(host, instances[0]->state, settings, reference);
    CheckBandedLikeWhole(*instances[0], host, settings, reference, band_rows);
    for (std::size_t level = 1; level < instances.size(); ++level) {
        const FrameOutcome outcome = RunFrame(*instances[level], host, settings);
        Require(SameOutcome(reference, outcome), "every instruction-set level filters the frame like the reference");
        CompareKernels(instances[0]->state.kernels, instances[level]->state.kernels, instances[0]->state, host);
        CheckBandedLikeWhole(*instances[level], host, settings, reference, band_rows);
    }
    CheckNeighboursUnchanged(host, drawn);
}

}  // namespace

void RunInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool choose_kernels = !input.OneIn(kNoKernelsChance);
    const uint32_t fail_mask = input.OneIn(kFailingAllocationsChance) ? input.Word() : 0u;
    std::vector<std::unique_ptr<LevelInstance>> instances;
    for (const CpuLevel level : LevelsToCompare()) {
        instances.push_back(std::make_unique<LevelInstance>(level, choose_kernels, fail_mask));
    }
    FilterSettings settings = DefaultSettings();
    FrameGeometry geometry{};
    int64_t pixels = 0;
    for (int32_t frame = 0; frame < kMaxFramesPerInput && pixels < kMaxPixelsPerInput; ++frame) {
        ChangeSettingsOrUpdate(input, settings, instances);
        if (frame == 0 || input.OneIn(kNewGeometryChance)) {
            geometry = DrawGeometry(input);
        }
        const FramePlan plan = DrawFramePlan(input, geometry);
        const bool neighbours_wanted = IsOn(settings.checkbox_values.data(), kCheckUseNeighbours);
        const HostFrame host = DrawHostFrame(input, plan, neighbours_wanted);
        // Taken from the frame rather than drawn, so that inputs found
        // before the bands existed keep their meaning.
        const int32_t band_rows = BandRowsFor(geometry);
        FilterOneFrame(host, settings, instances, band_rows);
        pixels += int64_t{std::max(geometry.width, 0)} * std::max(geometry.height, 0);
        if (input.Exhausted()) {
            break;
        }
    }
}

}  // namespace medianfilter::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    medianfilter::fuzz::RunInput(data, size);
    return 0;
}
