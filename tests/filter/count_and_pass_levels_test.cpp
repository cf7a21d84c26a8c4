// The fused comb count and first progressive pass of every vector level
// against the scalar reference run one after the other: the count always,
// and the target and replaced count whenever the kernel says it completed
// the pass, which it must while the count stays within the limit.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/comb_detector.h"
#include "filter/kernels.h"
#include "filter/work_buffers.h"
#include "tests/filter/fused_pass_inputs.h"
#include "tests/filter/guarded_pixels.h"
#include "tests/filter/kernel_levels.h"
#include "tests/filter/pass_content.h"

namespace medianfilter::testing {
namespace {

struct FusedSlot {
    MedianWindow window;
    TemporalGate gate;
};
constexpr std::array<FusedSlot, 4> kFusedSlots = {
    {{kCrossWindow, kNoGate}, {kCrossWindow, kWithGate}, {kSquareWindow, kNoGate}, {kSquareWindow, kWithGate}}};

std::string SlotName(const FusedSlot& slot) {
    return std::string(slot.window == kSquareWindow ? "3x3" : "cross") + (slot.gate == kWithGate ? " gated" : "");
}

int32_t ReferenceCount(const PlacedImage& image, int32_t comb_level) {
    WorkBuffers buffers{};
    Ensure(buffers, image.geometry());
    const int32_t count = CountCombs(CombCountJob{image.data(), image.geometry(), comb_level, &buffers, nullptr});
    Release(buffers);
    return count;
}

class CountAndPassLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        table_ = SelectKernels(GetParam());
    }

    // Compares one slot with the reference at one limit; returns whether
    // they agree, and whether the kernel completed the pass in `completed`.
    bool Matches(const FusedSlot& slot, const FusedImages& images, const FusedSettings& settings,
                 int32_t comb_count_limit, Placement target_placement, const std::string& what,
                 bool* completed = nullptr) {
        const bool gated = slot.gate == kWithGate;
        const PlacedImage* prev = gated ? &images.prev : nullptr;
        const PlacedImage* next = gated ? &images.next : nullptr;
        const int32_t expected_count = ReferenceCount(images.source, settings.comb_level);
        const PassOutcome expected =
            RunMedianKernel(reference_.median_pass[slot.window][kAdjacentRows][slot.gate], images.source, prev, next,
                            settings.median_threshold, settings.temporal_threshold, target_placement);
        const CountAndPassOutcome actual = RunCountAndPassKernel(
            table_.count_and_pass[slot.window][slot.gate], images.source, prev, next, settings.median_threshold,
            settings.temporal_threshold, settings.comb_level, comb_count_limit, target_placement);
        const FrameGeometry& geometry = images.source.geometry();
        std::string problem;
        if (actual.result.comb_count != expected_count) {
            problem = "count " + std::to_string(actual.result.comb_count) + " instead of " +
                      std::to_string(expected_count);
        } else if (expected_count <= comb_count_limit && !actual.result.pass_completed) {
            problem = "pass left undone within the limit";
        } else if (!PaddingUntouched(actual.target, geometry)) {
            problem = "padding written";
        } else if (actual.result.pass_completed) {
            if (const std::string at = FirstDifference(expected.target, actual.target, geometry); !at.empty()) {
                problem = "first difference at " + at;
            } else if (actual.result.replaced != expected.replaced) {
                problem = "replaced " + std::to_string(actual.result.replaced) + " instead of " +
                          std::to_string(expected.replaced);
            }
        }
        if (completed != nullptr) {
            *completed = actual.result.pass_completed;
        }
        if (problem.empty()) {
            return true;
        }
        ADD_FAILURE() << CpuLevelName(GetParam()) << " " << SlotName(slot) << ", " << what << ", thresholds "
                      << settings.median_threshold << "/" << settings.temporal_threshold << ", comb level "
                      << settings.comb_level << ", limit " << comb_count_limit << ": " << problem;
        return false;
    }

    // The limits that matter for a frame: none, below, at and above its
    // true count.
    static std::vector<int32_t> LimitsAround(int32_t count) {
        return {INT32_MAX, count, count - 1, count / 2, -1, INT32_MIN};
    }

    static constexpr int32_t kMaxReportedFailures = 5;

    KernelTable reference_ = ScalarKernels();
    KernelTable table_{};
};

TEST_P(CountAndPassLevel, LevelHasItsOwnFusedKernels) {
    EXPECT_EQ(table_.level, GetParam());
    const KernelTable below = SelectKernels(static_cast<CpuLevel>(static_cast<int32_t>(GetParam()) - 1));
    std::vector<CountAndPassKernel> seen;
    for (const FusedSlot& slot : kFusedSlots) {
        const CountAndPassKernel kernel = table_.count_and_pass[slot.window][slot.gate];
        EXPECT_NE(kernel, nullptr) << SlotName(slot);
        EXPECT_EQ(reference_.count_and_pass[slot.window][slot.gate], nullptr) << SlotName(slot);
        EXPECT_NE(kernel, below.count_and_pass[slot.window][slot.gate]) << SlotName(slot) << " is the level below's";
        for (CountAndPassKernel other : seen) {
            EXPECT_NE(kernel, other) << SlotName(slot) << " shares its kernel with another slot";
        }
        seen.push_back(kernel);
    }
}

// Every width up to 70 (every tail of both vector widths, the smallest that
// reach the sweep), heights around the count's and the pass's smallest
// frames, padded strides, images flush against unreadable memory or off
// the alignment; each at no limit and just below the true count.
TEST_P(CountAndPassLevel, EveryGeometryMatchesTheReference) {
    constexpr int32_t kMaxWidth = 70;
    const std::array<int32_t, 11> heights = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 20};
    const std::array<Content, 3> contents = {Content::kNoise, Content::kImpulses, Content::kWoven};
    const std::array<FusedSettings, 2> settings = {{{400, 120, 750}, {0, 0, 0}}};
    int32_t failures = 0;
    uint32_t seed = 1;
    for (int32_t width = 1; width <= kMaxWidth; ++width) {
        for (int32_t height : heights) {
            for (int32_t padding : {0, 3}) {
                const FrameGeometry geometry{width, height, width + padding};
                const Placement placement = kPlacements[(width + height + padding) % kPlacements.size()];
                const Placement target_placement = kPlacements[(width + padding) % kPlacements.size()];
                const Content content = contents[static_cast<size_t>(width + height) % contents.size()];
                const FusedSettings& setting = settings[static_cast<size_t>(height + padding) % settings.size()];
                const FusedImages images(geometry, content, ++seed, setting.temporal_threshold, placement);
                const int32_t count = ReferenceCount(images.source, setting.comb_level);
                const std::string what = std::to_string(width) + "x" + std::to_string(height) + " stride " +
                                         std::to_string(geometry.stride) + " " + ContentName(content);
                for (const FusedSlot& slot : kFusedSlots) {
                    for (int32_t limit : {INT32_MAX, count - 1}) {
                        if (!Matches(slot, images, setting, limit, target_placement, what) &&
                            ++failures >= kMaxReportedFailures) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// Thresholds and levels come unchecked from the host: every int32 must give
// the reference's answer.
TEST_P(CountAndPassLevel, ThresholdAndLevelExtremesMatchTheReference) {
    const std::array<int32_t, 11> thresholds = {INT32_MIN, -1, 0, 1, 2, 32767, 32768, 65535, 65536, 65537, INT32_MAX};
    const std::array<int32_t, 11> levels = {INT32_MIN, -32769, -32768, -1, 0, 1, 32767, 32768, 65536, INT32_MAX,
                                            750};
    const std::array<FrameGeometry, 2> geometries = {{{37, 14, 41}, {70, 11, 70}}};
    int32_t failures = 0;
    uint32_t seed = 1000;
    for (const FrameGeometry& geometry : geometries) {
        for (Content content : {Content::kNoise, Content::kExtremes, Content::kFewLumas, Content::kImpulses,
                                Content::kFlat, Content::kWoven}) {
            const std::string what =
                std::to_string(geometry.width) + "x" + std::to_string(geometry.height) + " " + ContentName(content);
            for (int32_t median : thresholds) {
                for (int32_t temporal : thresholds) {
                    const FusedImages images(geometry, content, ++seed, temporal, Placement::kFlush);
                    const FusedSettings setting{median, temporal, levels[static_cast<size_t>(seed) % levels.size()]};
                    for (const FusedSlot& slot : kFusedSlots) {
                        if (!Matches(slot, images, setting, INT32_MAX, Placement::kOffset2, what) &&
                            ++failures >= kMaxReportedFailures) {
                            return;
                        }
                    }
                }
            }
            const FusedImages images(geometry, content, ++seed, 120, Placement::kOffset4);
            for (int32_t level : levels) {
                const FusedSettings setting{400, 120, level};
                const int32_t count = ReferenceCount(images.source, level);
                for (const FusedSlot& slot : kFusedSlots) {
                    for (int32_t limit : LimitsAround(count)) {
                        if (!Matches(slot, images, setting, limit, Placement::kFlush, what) &&
                            ++failures >= kMaxReportedFailures) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// Once the count passes the limit the kernel may give up the pass, but the
// count stays exact; and a limit far below the true count must really take
// that path, or the cases above would not have tried it.
TEST_P(CountAndPassLevel, LimitBelowAtAndAboveTheTrueCount) {
    const FrameGeometry geometry{173, 61, 180};
    int32_t failures = 0;
    uint32_t seed = 5000;
    for (Content content : {Content::kWoven, Content::kNoise, Content::kImpulses}) {
        for (int32_t level : {750, 0, -1}) {
            const FusedImages images(geometry, content, ++seed, 120, Placement::kOffset4);
            const FusedSettings setting{400, 120, level};
            const int32_t count = ReferenceCount(images.source, level);
            ASSERT_GT(count, 10) << ContentName(content) << ": the frame should have combs to count";
            for (const FusedSlot& slot : kFusedSlots) {
                for (int32_t limit : LimitsAround(count)) {
                    bool completed = false;
                    if (!Matches(slot, images, setting, limit, Placement::kFlush, ContentName(content), &completed) &&
                        ++failures >= kMaxReportedFailures) {
                        return;
                    }
                    if (limit < 0) {
                        EXPECT_FALSE(completed) << SlotName(slot) << ", " << ContentName(content)
                                                << ": a frame certainly interlaced should not be passed";
                    }
                }
            }
        }
    }
}

// Combs in the top rows only: the count runs well ahead of its share of the
// limit early on, although the whole frame stays within it, as a
// progressive frame with a woven caption would. The pass must still come
// out whole at the limit.
TEST_P(CountAndPassLevel, CombsAtTheTopOnlyStillGetTheWholePass) {
    constexpr int32_t kCombedRows = 24;
    const FrameGeometry geometry{173, 200, 176};
    int32_t failures = 0;
    for (const int32_t level : {750, 0}) {
        FusedImages images(geometry, Content::kWoven, 31, 120, Placement::kFlush);
        for (int32_t y = kCombedRows; y < geometry.height; ++y) {
            for (int32_t x = 0; x < geometry.width; ++x) {
                images.source.at(x, y).y = static_cast<int16_t>(1000 + 3 * x + 2 * y);
            }
        }
        const FusedSettings setting{400, 120, level};
        const int32_t count = ReferenceCount(images.source, level);
        ASSERT_GT(count, 100);
        for (const FusedSlot& slot : kFusedSlots) {
            for (int32_t limit : {count, count + 1, 2 * count, count - 1}) {
                if (!Matches(slot, images, setting, limit, Placement::kOffset2, "combs at the top") &&
                    ++failures >= kMaxReportedFailures) {
                    return;
                }
            }
        }
    }
}

// Columns holding a run of alternating second differences whose centre
// wraps to -32768 (lumas 16384, 0, 16384): the count narrows that magnitude
// back to 16 bits, so at most levels the centre is not counted while the
// rest of the run is. Columns 0 and width - 1 are counted apart from the
// sweep, column 5 within it.
TEST_P(CountAndPassLevel, WrappedDifferencesCountAsTheReferenceInEdgeAndInnerColumns) {
    constexpr std::array<int16_t, 9> kRunLumas = {0, 8000, 8000, 16384, 0, 16384, 8000, 8000, 0};
    constexpr int32_t kRunTop = 5;
    const FrameGeometry geometry{37, 20, 40};
    int32_t failures = 0;
    for (const int32_t level : {750, 0, -32768, -32769}) {
        FusedImages images(geometry, Content::kFlat, 41, 120, Placement::kFlush);
        for (const int32_t x : {0, 5, geometry.width - 1}) {
            for (size_t i = 0; i < kRunLumas.size(); ++i) {
                images.source.at(x, kRunTop + static_cast<int32_t>(i)).y = kRunLumas[i];
            }
        }
        const FusedSettings setting{400, 120, level};
        ASSERT_GT(ReferenceCount(images.source, level), 0) << "level " << level;
        for (const FusedSlot& slot : kFusedSlots) {
            if (!Matches(slot, images, setting, INT32_MAX, Placement::kOffset2, "wrapped runs") &&
                ++failures >= kMaxReportedFailures) {
                return;
            }
        }
    }
}

// Combs in one band of rows, smooth picture elsewhere: the count passes a
// small limit just below wherever the band starts, so the pass is given up
// and the count handed over at every row of the frame in turn, and the part
// counted before the hand-off and the part after it must add up exactly.
TEST_P(CountAndPassLevel, GivingUpAtAnyRowKeepsTheCountExact) {
    constexpr int32_t kBandRows = 6;
    const FrameGeometry geometry{53, 40, 57};
    int32_t failures = 0;
    for (int32_t band_start = 0; band_start + kBandRows <= geometry.height; ++band_start) {
        FusedImages images(geometry, Content::kWoven, 90 + static_cast<uint32_t>(band_start), 120,
                           Placement::kFlush);
        for (int32_t y = 0; y < geometry.height; ++y) {
            if (y >= band_start && y < band_start + kBandRows) {
                continue;
            }
            for (int32_t x = 0; x < geometry.width; ++x) {
                images.source.at(x, y).y = static_cast<int16_t>(1000 + 3 * x + 2 * y);
            }
        }
        for (const int32_t level : {750, 0, -1}) {
            const FusedSettings setting{400, 120, level};
            const int32_t count = ReferenceCount(images.source, level);
            const std::string what = "comb band from row " + std::to_string(band_start);
            for (const FusedSlot& slot : {kFusedSlots[0], kFusedSlots[3]}) {
                for (const int32_t limit : {0, 1, 7, count / 3, count - 1}) {
                    bool completed = true;
                    if (!Matches(slot, images, setting, limit, Placement::kOffset2, what, &completed) &&
                        ++failures >= kMaxReportedFailures) {
                        return;
                    }
                    // A band far enough from the bottom passes a limit well
                    // below the count while rows are still to sweep.
                    if (limit < count / 2 && band_start + 2 * kBandRows <= geometry.height) {
                        EXPECT_FALSE(completed) << what << ", limit " << limit << ": the pass was not given up";
                    }
                }
            }
        }
    }
}

// Frames of video size, mostly vector work, with combs near the limit.
TEST_P(CountAndPassLevel, VideoFramesMatchTheReference) {
    int32_t failures = 0;
    uint32_t seed = 7000;
    for (const FrameGeometry& geometry : {FrameGeometry{720, 480, 736}, FrameGeometry{1920, 1080, 1920}}) {
        for (Content content : {Content::kWoven, Content::kImpulses}) {
            const FusedImages images(geometry, content, ++seed, 120, Placement::kFlush);
            const FusedSettings setting{400, 120, 750};
            const int32_t count = ReferenceCount(images.source, setting.comb_level);
            for (const FusedSlot& slot : {kFusedSlots[0], kFusedSlots[3]}) {
                for (int32_t limit : {INT32_MAX, count, count - 1}) {
                    if (!Matches(slot, images, setting, limit, Placement::kOffset2, ContentName(content)) &&
                        ++failures >= kMaxReportedFailures) {
                        return;
                    }
                }
            }
        }
    }
}

// Rows so wide that sixteen-bit lane counts would wrap within one row, at
// levels where every position counts.
TEST_P(CountAndPassLevel, VeryWideRowsCountExactly) {
    const FrameGeometry geometry{300001, 7, 300001};
    const FusedImages images(geometry, Content::kNoise, 9, 0, Placement::kFlush);
    for (int32_t level : {-1, INT32_MIN}) {
        EXPECT_TRUE(Matches(kFusedSlots[0], images, FusedSettings{400, 0, level}, INT32_MAX, Placement::kFlush,
                            "very wide"));
    }
}

// Scratch grown for a narrower frame: the kernel must not run past it, and
// still gives the reference's answers.
TEST_P(CountAndPassLevel, ScratchNarrowerThanTheFrameGivesTheReference) {
    const FrameGeometry frame{70, 12, 72};
    const FusedImages images(frame, Content::kImpulses, 77, 12, Placement::kFlush);
    WorkBuffers buffers{};
    ASSERT_TRUE(Ensure(buffers, FrameGeometry{20, 12, 20}));
    ASSERT_LT(buffers.row_scratch_pitch, frame.width);
    const int32_t expected_count = ReferenceCount(images.source, 0);
    for (const FusedSlot& slot : kFusedSlots) {
        const bool gated = slot.gate == kWithGate;
        PlacedImage expected(frame, Placement::kFlush);
        PlacedImage actual(frame, Placement::kFlush);
        MedianPassJob job{images.source.data(), expected.data(),  gated ? images.prev.data() : nullptr,
                          gated ? images.next.data() : nullptr, frame, 40, 12, &buffers};
        const int64_t replaced = reference_.median_pass[slot.window][kAdjacentRows][slot.gate](job);
        job.target = actual.data();
        const CountAndPassKernel kernel = table_.count_and_pass[slot.window][slot.gate];
        const CountAndPassResult result = kernel(CountAndPassJob{job, 0, INT32_MAX});
        EXPECT_EQ(result.comb_count, expected_count) << SlotName(slot);
        EXPECT_TRUE(result.pass_completed) << SlotName(slot);
        EXPECT_EQ(result.replaced, replaced) << SlotName(slot);
        EXPECT_EQ(FirstDifference(expected.Contents(), actual.Contents(), frame), "") << SlotName(slot);
        EXPECT_GT(replaced, 0) << SlotName(slot) << ": the frame should have impulses to replace";
    }
    Release(buffers);
}

// No pixel at all: every image is an inaccessible page, and the count is 0
// even at a level where every position would count.
TEST_P(CountAndPassLevel, FramesWithoutPixelsReadAndWriteNothing) {
    for (const FrameGeometry& geometry : {FrameGeometry{0, 10, 16}, FrameGeometry{-3, 10, 16}, FrameGeometry{8, 0, 8},
                                          FrameGeometry{30, -2, 30}}) {
        GuardedPixels nothing(0);
        WorkBuffers buffers{};
        for (const FusedSlot& slot : kFusedSlots) {
            const MedianPassJob job{nothing.data(), nothing.data(), nothing.data(), nothing.data(),
                                    geometry,       0,              0,              &buffers};
            const CountAndPassKernel kernel = table_.count_and_pass[slot.window][slot.gate];
            const CountAndPassResult result = kernel(CountAndPassJob{job, -1, 0});
            EXPECT_EQ(result.comb_count, 0) << SlotName(slot) << " " << geometry.width << "x" << geometry.height;
            EXPECT_EQ(result.replaced, 0) << SlotName(slot);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CountAndPassLevel, ::testing::ValuesIn(kVectorLevels),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
