// The band counts with row scratch grown for a narrower frame than the one
// counted: the vector kernels must leave it to the plain forms rather than
// run past it, and the bands still add up to the frame's counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filter/kernels.h"
#include "filter/work_buffers.h"
#include "tests/filter/guarded_pixels.h"
#include "tests/filter/kernel_levels.h"

namespace medianfilter::testing {
namespace {

constexpr FrameGeometry kScratchGeometry{16, 12, 16};
constexpr FrameGeometry kFrameGeometry{300, 12, 304};
constexpr int32_t kBandRows = 5;
constexpr int32_t kCombLevels[] = {750, 0, -1};

// Rows that alternate around a level, as a woven frame's do, so that both
// counts find something at every level.
std::vector<Pixel> CombedFrame(const FrameGeometry& geometry) {
    std::mt19937 generator(21);
    std::uniform_int_distribution<int32_t> swing(0, 900);
    std::vector<Pixel> pixels(static_cast<size_t>(geometry.stride) * geometry.height);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            const int32_t luma = 2000 + (y % 2 == 0 ? swing(generator) : -swing(generator));
            pixels[PixelIndex(geometry, x, y)] = Pixel{static_cast<int16_t>(luma), 0, 0};
        }
    }
    return pixels;
}

class BandCountScratch : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        kernels = SelectKernels(GetParam());
        ASSERT_TRUE(Ensure(buffers, kScratchGeometry));
        ASSERT_LT(buffers.row_scratch_pitch, kFrameGeometry.width);
    }
    void TearDown() override { Release(buffers); }

    // Each band from a buffer of its rows and its halo's, ending at an
    // inaccessible page.
    int32_t SumOfBands(CombCountBandKernel kernel, int32_t halo, int32_t comb_level) {
        const FrameGeometry& geometry = kFrameGeometry;
        int32_t total = 0;
        for (int32_t first = 0; first < geometry.height; first += kBandRows) {
            const int32_t end = std::min(geometry.height, first + kBandRows);
            const int32_t top = std::max(0, first - halo);
            const int32_t bottom = std::min(geometry.height, end + halo);
            GuardedPixels band(static_cast<int64_t>(bottom - top) * geometry.stride);
            std::copy_n(frame.data() + PixelIndex(geometry, 0, top), band.size(), band.data());
            total += kernel(CombCountBandJob{band.data(), FrameBand{geometry, top, first, end}, comb_level, &buffers});
        }
        return total;
    }

    KernelTable kernels{};
    WorkBuffers buffers{};
    const std::vector<Pixel> frame = CombedFrame(kFrameGeometry);
};

TEST_P(BandCountScratch, BandsAddUpToTheFramesCounts) {
    const KernelTable scalar = ScalarKernels();
    for (const int32_t comb_level : kCombLevels) {
        SCOPED_TRACE("comb level " + std::to_string(comb_level));
        const int32_t combs =
            scalar.count_combs(CombCountJob{frame.data(), kFrameGeometry, comb_level, &buffers, nullptr});
        const int32_t bobs =
            scalar.bob_count_only(BobCountJob{frame.data(), nullptr, kFrameGeometry, comb_level, &buffers});
        EXPECT_EQ(SumOfBands(kernels.count_combs_band, kCombCountBandHalo, comb_level), combs);
        EXPECT_EQ(SumOfBands(kernels.bob_count_band, kBobCountBandHalo, comb_level), bobs);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, BandCountScratch, ::testing::Values(CpuLevel::kSse2, CpuLevel::kAvx2),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
