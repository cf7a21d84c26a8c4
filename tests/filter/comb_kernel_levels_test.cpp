// The comb count, raw count, bob and display kernels of every instruction-set
// level against the column-wise reference, bit for bit: counts, every slot of
// the map, of the bob image and of the display, padding included. Images end at an inaccessible
// page, so a load past the last pixel in use faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "filter/comb_detector.h"
#include "filter/kernels.h"
#include "filter/work_buffers.h"
#include "tests/filter/guarded_pixels.h"
#include "tests/filter/test_image.h"

namespace medianfilter::testing {
namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// The level is used unchecked: the edges of the sixteen-bit range, both
// signs, and far beyond.
constexpr int32_t kCombLevels[] = {0,      -1,     1,     750,   kInt32Min, -32768,   -32769,
                                   32767,  32768,  65535, 65536, kInt32Max, 1500};

enum class Content { kRandomFullRange, kNoisyComb, kPerfectComb, kAllEqual, kExtremes };

const char* ContentName(Content content) {
    switch (content) {
        case Content::kRandomFullRange: return "random over the whole range";
        case Content::kNoisyComb: return "comb with noise, holes and phase breaks";
        case Content::kPerfectComb: return "perfect comb 200/600";
        case Content::kAllEqual: return "all equal";
        case Content::kExtremes: return "only -32768, 32767, 0 and 16384";
    }
    return "?";
}

int16_t Clamp16(int32_t value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

int16_t Uniform16(std::mt19937& generator) {
    return static_cast<int16_t>(std::uniform_int_distribution<int32_t>(-32768, 32767)(generator));
}

// A comb whose amplitude straddles the usual levels, with pixels knocked out
// and the phase flipped now and then, so that runs start and stop anywhere.
int16_t NoisyCombLuma(std::mt19937& generator, int32_t y, int32_t& phase) {
    std::uniform_int_distribution<int32_t> amplitude(0, 1200);
    std::uniform_int_distribution<int32_t> chance(0, 15);
    if (chance(generator) == 0) {
        phase = 1 - phase;
    }
    const int32_t sign = (y + phase) % 2 == 0 ? 1 : -1;
    const int32_t swing = chance(generator) == 0 ? 0 : amplitude(generator) / 2;
    return Clamp16(2000 + sign * swing);
}

int16_t ExtremeLuma(std::mt19937& generator) {
    constexpr int16_t kValues[] = {-32768, 32767, 0, 16384};
    return kValues[std::uniform_int_distribution<int32_t>(0, 3)(generator)];
}

Pixel ContentPixel(Content content, std::mt19937& generator, int32_t y, int32_t& phase) {
    switch (content) {
        case Content::kRandomFullRange:
            return Pixel{Uniform16(generator), Uniform16(generator), Uniform16(generator)};
        case Content::kNoisyComb:
            return Pixel{NoisyCombLuma(generator, y, phase), Uniform16(generator), Uniform16(generator)};
        case Content::kPerfectComb:
            return Pixel{static_cast<int16_t>(y % 2 == 0 ? 200 : 600), -3, -4};
        case Content::kAllEqual:
            return Pixel{1234, -1, 1};
        case Content::kExtremes:
            return Pixel{ExtremeLuma(generator), ExtremeLuma(generator), ExtremeLuma(generator)};
    }
    return Pixel{};
}

// Marks every slot with its own value, so that a write to a wrong place shows.
void Mark(GuardedPixels& pixels) {
    for (int64_t i = 0; i < pixels.size(); ++i) {
        pixels.data()[i] =
            Pixel{static_cast<int16_t>(i * 7 + 1), static_cast<int16_t>(i * 3), static_cast<int16_t>(-i)};
    }
}

// A host image of exactly (height - 1) * stride + width pixels.
struct Frame {
    Frame(const FrameGeometry& frame_geometry, Content content, uint32_t seed)
        : geometry(frame_geometry), pixels(CombMapSlots(frame_geometry)) {
        Mark(pixels);
        std::mt19937 generator(seed);
        for (int32_t x = 0; x < geometry.width; ++x) {
            int32_t phase = 0;
            for (int32_t y = 0; y < geometry.height; ++y) {
                pixels.data()[PixelIndex(geometry, x, y)] = ContentPixel(content, generator, y, phase);
            }
        }
    }
    FrameGeometry geometry;
    GuardedPixels pixels;
};

::testing::AssertionResult SamePixels(const GuardedPixels& expected, const GuardedPixels& actual) {
    for (int64_t i = 0; i < expected.size(); ++i) {
        if (!(expected.data()[i] == actual.data()[i])) {
            const Pixel& e = expected.data()[i];
            const Pixel& a = actual.data()[i];
            return ::testing::AssertionFailure() << "slot " << i << ": expected {" << e.y << ", " << e.cb << ", "
                                                 << e.cr << "}, got {" << a.y << ", " << a.cb << ", " << a.cr << "}";
        }
    }
    return ::testing::AssertionSuccess();
}

std::string Describe(const FrameGeometry& geometry, Content content, int32_t comb_level) {
    return std::to_string(geometry.width) + "x" + std::to_string(geometry.height) + " stride " +
           std::to_string(geometry.stride) + ", " + ContentName(content) + ", comb_level " +
           std::to_string(comb_level);
}

class CombKernelLevels : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (static_cast<int32_t>(DetectCpuLevel()) < static_cast<int32_t>(GetParam())) {
            GTEST_SKIP() << "this processor cannot run " << CpuLevelName(GetParam());
        }
        kernels = SelectKernels(GetParam());
        scalar = ScalarKernels();
    }
    void TearDown() override { Release(buffers); }

    // Leftovers of an earlier frame in the scratch must not matter.
    void PoisonScratch() {
        std::memset(buffers.row_scratch, 0x5a, static_cast<std::size_t>(buffers.row_scratch_pitch) * kScratchRows * 2);
    }

    void ExpectCountSame(const Frame& frame, int32_t comb_level, bool raw) {
        const CombCountKernel reference = raw ? scalar.count_combs_raw : scalar.count_combs;
        const CombCountKernel fast = raw ? kernels.count_combs_raw : kernels.count_combs;
        const int64_t slots = CombMapSlots(frame.geometry);
        GuardedPixels expected_map(slots);
        GuardedPixels actual_map(slots);
        Mark(expected_map);
        Mark(actual_map);
        CombCountJob job{frame.pixels.data(), frame.geometry, comb_level, &buffers, expected_map.data()};
        const int32_t expected = reference(job);
        job.map = actual_map.data();
        PoisonScratch();
        EXPECT_EQ(fast(job), expected) << (raw ? "raw count" : "count") << " with a map";
        EXPECT_TRUE(SamePixels(expected_map, actual_map)) << (raw ? "raw count" : "count") << " map";
        job.map = nullptr;
        PoisonScratch();
        EXPECT_EQ(fast(job), expected) << (raw ? "raw count" : "count") << " without a map";
    }

    void ExpectBobSame(const Frame& frame, int32_t comb_level) {
        const int64_t slots = CombMapSlots(frame.geometry);
        GuardedPixels expected_image(slots);
        GuardedPixels actual_image(slots);
        Mark(expected_image);
        Mark(actual_image);
        BobCountJob job{frame.pixels.data(), expected_image.data(), frame.geometry, comb_level, &buffers};
        const int32_t expected = scalar.bob_count(job);
        job.target = actual_image.data();
        PoisonScratch();
        EXPECT_EQ(kernels.bob_count(job), expected) << "bob count";
        EXPECT_TRUE(SamePixels(expected_image, actual_image)) << "bob image";
        // The count alone: the same number, and the target as it was.
        GuardedPixels untouched(slots);
        GuardedPixels target(slots);
        Mark(untouched);
        Mark(target);
        job.target = target.data();
        for (const BobCountKernel count_only : {scalar.bob_count_only, kernels.bob_count_only}) {
            PoisonScratch();
            EXPECT_EQ(count_only(job), expected)
                << (count_only == scalar.bob_count_only ? "plain" : "fast") << " bob count without the image";
            EXPECT_TRUE(SamePixels(untouched, target)) << "bob count without the image wrote the target";
        }
    }

    // The frame stands in for a comb map: the display must take its y slots
    // alone, whatever the cb and cr slots hold.
    void ExpectDisplaySame(const Frame& map) {
        const int64_t slots = CombMapSlots(map.geometry);
        for (const bool interlaced : {false, true}) {
            GuardedPixels expected_image(slots);
            GuardedPixels actual_image(slots);
            Mark(expected_image);
            Mark(actual_image);
            DisplayJob job{map.pixels.data(), expected_image.data(), map.geometry, interlaced};
            scalar.render_display(job);
            job.target = actual_image.data();
            kernels.render_display(job);
            EXPECT_TRUE(SamePixels(expected_image, actual_image))
                << "judgement display, " << (interlaced ? "interlaced" : "progressive");
        }
    }

    void ExpectAllSame(const FrameGeometry& geometry, Content content, uint32_t seed,
                       const std::vector<int32_t>& levels) {
        ASSERT_TRUE(Ensure(buffers, geometry));
        const Frame frame(geometry, content, seed);
        {
            SCOPED_TRACE(Describe(geometry, content, 0));
            ExpectDisplaySame(frame);
        }
        for (const int32_t comb_level : levels) {
            SCOPED_TRACE(Describe(geometry, content, comb_level));
            ExpectCountSame(frame, comb_level, false);
            ExpectCountSame(frame, comb_level, true);
            ExpectBobSame(frame, comb_level);
            if (::testing::Test::HasFailure()) {
                return;  // one broken shape is enough to read
            }
        }
    }

    KernelTable kernels{};
    KernelTable scalar{};
    WorkBuffers buffers{};
};

const std::vector<int32_t> kAllLevels(std::begin(kCombLevels), std::end(kCombLevels));

TEST_P(CombKernelLevels, LevelHasItsOwnCombKernels) {
    EXPECT_EQ(kernels.level, GetParam());
    EXPECT_NE(kernels.count_combs, scalar.count_combs);
    EXPECT_NE(kernels.count_combs_raw, scalar.count_combs_raw);
    EXPECT_NE(kernels.bob_count, scalar.bob_count);
    EXPECT_NE(kernels.bob_count_only, scalar.bob_count_only);
    EXPECT_NE(kernels.bob_count_only, kernels.bob_count);
    const KernelTable below = SelectKernels(static_cast<CpuLevel>(static_cast<int32_t>(GetParam()) - 1));
    EXPECT_NE(kernels.bob_count_only, below.bob_count_only) << "the level below's";
    EXPECT_NE(kernels.render_display, scalar.render_display);
}

// Every tail length of both vector widths, the heights around the run
// test's reach, and strides beyond the width.
TEST_P(CombKernelLevels, SmallFramesOfEveryShapeMatchTheReference) {
    uint32_t seed = 1;
    for (const Content content : {Content::kRandomFullRange, Content::kNoisyComb}) {
        for (int32_t width = 1; width <= 70; ++width) {
            for (int32_t height = 1; height <= 12; ++height) {
                const int32_t stride = width + (width + height) % 4;
                ExpectAllSame(FrameGeometry{width, height, stride}, content, seed++, kAllLevels);
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

TEST_P(CombKernelLevels, SpecialContentMatchesTheReference) {
    for (const Content content : {Content::kPerfectComb, Content::kAllEqual, Content::kExtremes}) {
        for (const int32_t width : {1, 7, 8, 9, 15, 16, 17, 31, 33, 48, 70}) {
            for (int32_t height = 1; height <= 12; ++height) {
                ExpectAllSame(FrameGeometry{width, height, width + height % 3}, content, 77, kAllLevels);
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

// No pixel to read: every image is an inaccessible page, so a kernel that
// touched one would fault, and the count must be 0 even where every position
// would count.
TEST_P(CombKernelLevels, FramesWithoutPixelsReadAndWriteNothing) {
    for (const FrameGeometry& geometry : {FrameGeometry{0, 10, 16}, FrameGeometry{-3, 10, 16}, FrameGeometry{8, 0, 8},
                                          FrameGeometry{8, -2, 8}}) {
        SCOPED_TRACE(std::to_string(geometry.width) + "x" + std::to_string(geometry.height));
        GuardedPixels nothing(0);
        for (const int32_t comb_level : {-1, 0}) {
            const CombCountJob count{nothing.data(), geometry, comb_level, &buffers, nothing.data()};
            EXPECT_EQ(kernels.count_combs(count), 0);
            EXPECT_EQ(kernels.count_combs_raw(count), 0);
            const BobCountJob bob{nothing.data(), nothing.data(), geometry, comb_level, &buffers};
            EXPECT_EQ(kernels.bob_count(bob), 0);
            EXPECT_EQ(kernels.bob_count_only(bob), 0);
        }
        for (const bool interlaced : {false, true}) {
            kernels.render_display(DisplayJob{nothing.data(), nothing.data(), geometry, interlaced});
            // With no pixel in use the comb map may never have been
            // allocated (the sanitised build sees any offset from null).
            kernels.render_display(DisplayJob{nullptr, nullptr, geometry, interlaced});
        }
    }
}

TEST_P(CombKernelLevels, VideoFramesMatchTheReference) {
    const std::vector<int32_t> levels = {750, 0, -1, 32767};
    for (const Content content : {Content::kRandomFullRange, Content::kNoisyComb}) {
        ExpectAllSame(FrameGeometry{720, 480, 736}, content, 5, levels);
        ExpectAllSame(FrameGeometry{1920, 1080, 1920}, content, 6, levels);
        ExpectAllSame(FrameGeometry{719, 577, 721}, content, 7, levels);
    }
}

// Rows so wide that a sixteen-bit count per lane would wrap, at levels
// where every position counts.
TEST_P(CombKernelLevels, VeryWideRowsCountExactly) {
    ExpectAllSame(FrameGeometry{300001, 7, 300001}, Content::kRandomFullRange, 9, {-1, kInt32Min, 0});
}

// Scratch grown for a narrower frame: the kernels must not run past it,
// and still give the reference's answers.
TEST_P(CombKernelLevels, ScratchNarrowerThanTheFrameGivesTheReference) {
    ASSERT_TRUE(Ensure(buffers, FrameGeometry{16, 12, 16}));
    const FrameGeometry geometry{300, 12, 304};
    ASSERT_LT(buffers.row_scratch_pitch, geometry.width);
    const Frame frame(geometry, Content::kNoisyComb, 21);
    for (const int32_t comb_level : {750, 0, -1}) {
        SCOPED_TRACE(Describe(geometry, Content::kNoisyComb, comb_level));
        ExpectCountSame(frame, comb_level, false);
        ExpectCountSame(frame, comb_level, true);
        ExpectBobSame(frame, comb_level);
    }
}

std::string LevelName(const ::testing::TestParamInfo<CpuLevel>& info) {
    return CpuLevelName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Levels, CombKernelLevels, ::testing::Values(CpuLevel::kSse2, CpuLevel::kAvx2), LevelName);

}  // namespace
}  // namespace medianfilter::testing
