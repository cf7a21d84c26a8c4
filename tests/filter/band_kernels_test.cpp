// The band kernels of every level against the whole frame's plain kernels:
// the counts of bands that cover a frame add up to the frame's count, and a
// band's pass writes into its rows exactly what the frame's pass writes
// there, with the number replaced in them. Each band works from buffers
// that hold only the rows its halo reaches, ending at an inaccessible page,
// or begin right after one, so that a read or write beyond those rows
// faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "filter/kernels.h"
#include "filter/work_buffers.h"
#include "tests/filter/guarded_pixels.h"
#include "tests/filter/kernel_levels.h"

namespace medianfilter::testing {
namespace {

enum class Content { kNoise, kNoisyComb, kSparseSpecks };

struct Frame {
    FrameGeometry geometry;
    std::vector<Pixel> pixels;
    GuardSide guard;  // where the bands' buffers of this frame are guarded
};

int16_t ContentLuma(Content content, std::mt19937& generator, int32_t y) {
    std::uniform_int_distribution<int32_t> chance(0, 15);
    switch (content) {
        case Content::kNoise:
            return static_cast<int16_t>(std::uniform_int_distribution<int32_t>(-32768, 32767)(generator));
        case Content::kNoisyComb: {
            std::uniform_int_distribution<int32_t> amplitude(0, 900);
            const int32_t swing = chance(generator) == 0 ? 0 : amplitude(generator);
            return static_cast<int16_t>(2000 + (y % 2 == 0 ? swing : -swing));
        }
        case Content::kSparseSpecks:
            return static_cast<int16_t>(chance(generator) == 0 ? 3000 : 1000 + chance(generator));
    }
    return 0;
}

Frame MakeFrame(int32_t width, int32_t height, int32_t stride, Content content, uint32_t seed, GuardSide guard) {
    Frame frame{FrameGeometry{width, height, stride}, std::vector<Pixel>(static_cast<size_t>(stride) * height), guard};
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int32_t> colour(-2048, 2048);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            frame.pixels[PixelIndex(frame.geometry, x, y)] =
                Pixel{ContentLuma(content, generator, y), static_cast<int16_t>(colour(generator)),
                      static_cast<int16_t>(colour(generator))};
        }
    }
    return frame;
}

// The rows a band's buffers hold: its own and its halo's, within the frame.
struct BandRows {
    int32_t top;
    int32_t bottom;
};

BandRows RowsFor(const FrameGeometry& geometry, int32_t first, int32_t end, int32_t halo) {
    return BandRows{std::max(0, first - halo), std::min(geometry.height, end + halo)};
}

// A band's rows copied out of the frame into a buffer of their own.
class BandBuffer {
public:
    BandBuffer(const Frame& frame, BandRows rows)
        : geometry_(frame.geometry),
          rows_(rows),
          pixels_(static_cast<int64_t>(rows.bottom - rows.top) * geometry_.stride, frame.guard) {
        std::copy_n(frame.pixels.data() + PixelIndex(geometry_, 0, rows.top), pixels_.size(), pixels_.data());
    }
    BandBuffer(const Frame& frame, BandRows rows, Pixel fill)
        : geometry_(frame.geometry),
          rows_(rows),
          pixels_(static_cast<int64_t>(rows.bottom - rows.top) * geometry_.stride, frame.guard) {
        std::fill_n(pixels_.data(), pixels_.size(), fill);
    }

    Pixel* data() { return pixels_.data(); }
    const Pixel& at(int32_t x, int32_t frame_row) const {
        return pixels_.data()[PixelIndex(geometry_, x, frame_row - rows_.top)];
    }

private:
    FrameGeometry geometry_;
    BandRows rows_;
    GuardedPixels pixels_;
};

constexpr Pixel kMarker{0x5a5a, -0x2525, 0x1234};

struct Sizes {
    int32_t width;
    int32_t height;
};

// Widths below, at and past a vector's lanes, with tails; heights from a
// single row to several bands, odd and even.
constexpr Sizes kSizes[] = {{1, 9},   {2, 5},   {3, 1},   {3, 2},   {5, 3},    {17, 4},  {17, 37}, {18, 13},
                            {33, 8},  {40, 9},  {40, 24}, {67, 5},  {67, 30},  {131, 7}, {131, 41}, {9, 64}};
constexpr int32_t kBandRows[] = {1, 2, 3, 4, 5, 8, 16, 64};
constexpr Content kContents[] = {Content::kNoise, Content::kNoisyComb, Content::kSparseSpecks};
// The levels are used unchecked, far beyond the sliders' ranges too.
constexpr int32_t kCombLevels[] = {750, 0, -1, 32768};
constexpr int32_t kMedianThresholds[] = {400, 0, -5, 70000};

std::string Describe(const FrameGeometry& geometry, Content content, int32_t band_rows) {
    return std::to_string(geometry.width) + "x" + std::to_string(geometry.height) + " stride " +
           std::to_string(geometry.stride) + ", content " + std::to_string(static_cast<int>(content)) + ", bands of " +
           std::to_string(band_rows) + " rows";
}

class BandKernelLevels : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        kernels = SelectKernels(GetParam());
        ASSERT_EQ(kernels.level, GetParam());
        scalar = ScalarKernels();
    }
    void TearDown() override { Release(buffers); }

    template <class Body>
    void ForEachFrame(Body body) {
        uint32_t seed = 1;
        for (const Sizes& sizes : kSizes) {
            for (const int32_t padding : {0, 3}) {
                for (const Content content : kContents) {
                    // Both sides of the buffers guarded, over the two strides.
                    const GuardSide guard = padding == 0 ? GuardSide::kAfter : GuardSide::kBefore;
                    const Frame frame =
                        MakeFrame(sizes.width, sizes.height, sizes.width + padding, content, seed++, guard);
                    ASSERT_TRUE(Ensure(buffers, frame.geometry));
                    for (const int32_t band_rows : kBandRows) {
                        SCOPED_TRACE(Describe(frame.geometry, content, band_rows));
                        body(frame, band_rows);
                    }
                }
            }
        }
    }

    int32_t BandCounts(const Frame& frame, int32_t band_rows, int32_t halo, CombCountBandKernel kernel,
                       int32_t comb_level) {
        int32_t total = 0;
        for (int32_t first = 0; first < frame.geometry.height; first += band_rows) {
            const int32_t end = std::min(frame.geometry.height, first + band_rows);
            const BandRows rows = RowsFor(frame.geometry, first, end, halo);
            BandBuffer band(frame, rows);
            total += kernel(CombCountBandJob{band.data(), FrameBand{frame.geometry, rows.top, first, end}, comb_level,
                                             &buffers});
        }
        return total;
    }

    void ExpectPassSame(const Frame& frame, int32_t band_rows, MedianWindow window, PassRows pass_rows,
                        int32_t threshold) {
        const FrameGeometry& geometry = frame.geometry;
        std::vector<Pixel> whole(frame.pixels.size(), kMarker);
        const int64_t whole_replaced = scalar.median_pass[window][pass_rows][kNoGate](
            MedianPassJob{frame.pixels.data(), whole.data(), nullptr, nullptr, geometry, threshold, 0, &buffers});
        const int32_t halo = pass_rows == kFieldRows ? kFieldPassBandHalo : kProgressivePassBandHalo;
        int64_t band_replaced = 0;
        for (int32_t first = 0; first < geometry.height; first += band_rows) {
            const int32_t end = std::min(geometry.height, first + band_rows);
            const BandRows rows = RowsFor(geometry, first, end, halo);
            BandBuffer source(frame, rows);
            BandBuffer target(frame, rows, kMarker);
            band_replaced += kernels.median_pass_band[window][pass_rows](MedianPassBandJob{
                source.data(), target.data(), FrameBand{geometry, rows.top, first, end}, threshold, &buffers});
            for (int32_t y = first; y < end; ++y) {
                for (int32_t x = 0; x < geometry.width; ++x) {
                    ASSERT_EQ(target.at(x, y), whole[PixelIndex(geometry, x, y)]) << "at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(band_replaced, whole_replaced);
    }

    KernelTable kernels{};
    KernelTable scalar{};
    WorkBuffers buffers{};
};

TEST_P(BandKernelLevels, CombCountsOfTheBandsAddUpToTheFrames) {
    ForEachFrame([&](const Frame& frame, int32_t band_rows) {
        for (const int32_t comb_level : kCombLevels) {
            const int32_t whole = scalar.count_combs(
                CombCountJob{frame.pixels.data(), frame.geometry, comb_level, &buffers, nullptr});
            EXPECT_EQ(BandCounts(frame, band_rows, kCombCountBandHalo, kernels.count_combs_band, comb_level), whole)
                << "comb level " << comb_level;
        }
    });
}

TEST_P(BandKernelLevels, BobCountsOfTheBandsAddUpToTheFrames) {
    ForEachFrame([&](const Frame& frame, int32_t band_rows) {
        for (const int32_t comb_level : kCombLevels) {
            const int32_t whole = scalar.bob_count_only(
                BobCountJob{frame.pixels.data(), nullptr, frame.geometry, comb_level, &buffers});
            EXPECT_EQ(BandCounts(frame, band_rows, kBobCountBandHalo, kernels.bob_count_band, comb_level), whole)
                << "comb level " << comb_level;
        }
    });
}

TEST_P(BandKernelLevels, PassesOfTheBandsWriteTheFramesRows) {
    ForEachFrame([&](const Frame& frame, int32_t band_rows) {
        for (const MedianWindow window : {kCrossWindow, kSquareWindow}) {
            for (const PassRows pass_rows : {kAdjacentRows, kFieldRows}) {
                for (const int32_t threshold : kMedianThresholds) {
                    SCOPED_TRACE("window " + std::to_string(window) + ", rows " + std::to_string(pass_rows) +
                                 ", threshold " + std::to_string(threshold));
                    ExpectPassSame(frame, band_rows, window, pass_rows, threshold);
                }
            }
        }
    });
}

// Widths from one SSE2 block of inner columns to two AVX2 blocks, which
// leave every tail length of both, at heights at and just past the least
// that a field pass decides in.
TEST_P(BandKernelLevels, PassesOfTheBandsAtEveryTailLength) {
    constexpr int32_t kNarrowestWidth = 10;
    constexpr int32_t kWidestWidth = 34;
    uint32_t seed = 1000;
    for (int32_t width = kNarrowestWidth; width <= kWidestWidth; ++width) {
        for (const int32_t height : {9, 10}) {
            for (const GuardSide guard : {GuardSide::kAfter, GuardSide::kBefore}) {
                const Content content = kContents[static_cast<size_t>(width + height) % std::size(kContents)];
                const Frame frame = MakeFrame(width, height, width, content, seed++, guard);
                ASSERT_TRUE(Ensure(buffers, frame.geometry));
                for (const int32_t band_rows : {1, 4}) {
                    for (const MedianWindow window : {kCrossWindow, kSquareWindow}) {
                        for (const PassRows pass_rows : {kAdjacentRows, kFieldRows}) {
                            SCOPED_TRACE(Describe(frame.geometry, content, band_rows) + ", window " +
                                         std::to_string(window) + ", rows " + std::to_string(pass_rows));
                            ExpectPassSame(frame, band_rows, window, pass_rows, kMedianThresholds[0]);
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, BandKernelLevels,
                         ::testing::Values(CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
