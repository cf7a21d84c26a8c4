/*
 * Filters one and the same synthetic frame at different CPU level caps and compares the outcomes.
 * RunCapped builds a fresh instance and frame for each cap, and the scalar run serves as the
 * reference. The other runs must report the expected level and match its pixels and replacement
 * count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "filter/kernels.h"
#include "host/filter_instance.h"

namespace medianfilter::host {
namespace {

// The stride exceeds the width by 4 pixels, so a kernel that confused the two would read the wrong
// rows.
constexpr FrameGeometry kGeometry{96, 40, 100};

struct NoNeighbours final : FrameServices {
    const Pixel* GetFrameImage(int32_t) override { return nullptr; }
    int32_t IsWritingOutput() override { return kWritingOutput; }
};

std::vector<Pixel> SpeckledFrame() {
    std::vector<Pixel> frame(static_cast<size_t>(kGeometry.stride) * kGeometry.height);
    // The fixed seed gives each run the same frame, without which the results could not be
    // compared.
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> texture(1000, 1100);
    std::uniform_int_distribution<int32_t> speck(0, 30);
    for (size_t i = 0; i < frame.size(); ++i) {
        // About one pixel in 31 becomes 4000, far above the surrounding 1000 to 1100, which gives
        // the filter something to replace.
        const int32_t luma = speck(random) == 0 ? 4000 : texture(random);
        frame[i] = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(i % 97), static_cast<int16_t>(i % 89)};
    }
    return frame;
}

// The result of one frame through an instance capped at `cap`, and the
// level the instance runs.
struct CappedRun {
    CpuLevel level;
    std::vector<Pixel> result;
    int64_t replaced;
};

CappedRun RunCapped(CpuLevel cap) {
    FilterInstance instance(DefaultSettings(), kGeometry, CombMapNeed::kNotNeeded, InstanceSetup{cap, {}});
    std::vector<Pixel> current = SpeckledFrame();
    std::vector<Pixel> work(current.size());
    FrameBuffers frame{current.data(), work.data(), kGeometry, 0, 1};
    NoNeighbours services;
    FrameReport report;
    instance.Process(frame, services, &report);
    return CappedRun{instance.cpu_level(), std::vector<Pixel>(frame.current_image, frame.current_image + current.size()),
                     report.replaced[0]};
}

// The cap of the setup bounds the level the instance runs, and every level
// gives the scalar result.
TEST(InstanceLevels, CapBoundsTheLevelAndKeepsTheResult) {
    const CappedRun scalar = RunCapped(CpuLevel::kScalar);
    ASSERT_EQ(scalar.level, CpuLevel::kScalar);
    // If nothing were replaced, equal results would say little about the kernels.
    ASSERT_GT(scalar.replaced, 0);
    const int32_t detected = static_cast<int32_t>(DetectCpuLevel());
    for (CpuLevel cap : {CpuLevel::kSse2, CpuLevel::kAvx2}) {
        const CappedRun capped = RunCapped(cap);
        // The lower of cap and detected level: on a machine that detects kSse2, a cap of kAvx2
        // still gives kSse2.
        const int32_t expected = static_cast<int32_t>(cap) < detected ? static_cast<int32_t>(cap) : detected;
        EXPECT_EQ(static_cast<int32_t>(capped.level), expected) << CpuLevelName(cap);
        EXPECT_EQ(capped.result, scalar.result) << CpuLevelName(cap);
        EXPECT_EQ(capped.replaced, scalar.replaced) << CpuLevelName(cap);
    }
}

}  // namespace
}  // namespace medianfilter::host
