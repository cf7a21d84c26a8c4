// The fused bob count and median pass of every vector level, field-mode and
// progressive, against the scalar reference run one after the other (the
// bob image built and counted, then the pass): the count always, and the
// target and replaced count whenever the kernel says it completed the pass,
// which it must while the count stays within the limit, and always for the
// progressive pass.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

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
    PassRows rows;
    TemporalGate gate;
};
constexpr std::array<FusedSlot, 8> kFusedSlots = {{{kCrossWindow, kFieldRows, kNoGate},
                                                   {kCrossWindow, kFieldRows, kWithGate},
                                                   {kSquareWindow, kFieldRows, kNoGate},
                                                   {kSquareWindow, kFieldRows, kWithGate},
                                                   {kCrossWindow, kAdjacentRows, kNoGate},
                                                   {kCrossWindow, kAdjacentRows, kWithGate},
                                                   {kSquareWindow, kAdjacentRows, kNoGate},
                                                   {kSquareWindow, kAdjacentRows, kWithGate}}};
// A field-mode and a progressive slot, for the larger cases.
constexpr std::array<FusedSlot, 3> kSomeSlots = {{kFusedSlots[0], kFusedSlots[3], kFusedSlots[4]}};

std::string SlotName(const FusedSlot& slot) {
    return std::string(slot.window == kSquareWindow ? "3x3" : "cross") +
           (slot.rows == kFieldRows ? " field" : " progressive") + (slot.gate == kWithGate ? " gated" : "");
}

BobAndPassKernel KernelAt(const KernelTable& table, const FusedSlot& slot) {
    return table.bob_and_pass[slot.window][slot.rows][slot.gate];
}

// The raw count of the bob image, built in full and counted as the
// reference does it.
int32_t ReferenceBobCount(const PlacedImage& image, int32_t comb_level) {
    WorkBuffers buffers{};
    Ensure(buffers, image.geometry());
    PlacedImage bob(image.geometry(), Placement::kFlush);
    const int32_t count =
        ScalarKernels().bob_count(BobCountJob{image.data(), bob.data(), image.geometry(), comb_level, &buffers});
    Release(buffers);
    return count;
}

// Rows whose even rows carry a bright spot every few columns over a smooth
// picture: the bob image counts each spot's row, while the field pass sees
// impulses. `first_row` and `rows` place the spotted band.
void SpotEvenRows(PlacedImage& image, int32_t first_row, int32_t rows) {
    const FrameGeometry& geometry = image.geometry();
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            const bool spot = y % 2 == 0 && y >= first_row && y < first_row + rows && x % 3 == 0;
            image.at(x, y).y = static_cast<int16_t>(1000 + 3 * x + 2 * y + (spot ? 4000 : 0));
        }
    }
}

class BobAndPassLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        table_ = SelectKernels(GetParam());
    }

    bool Matches(const FusedSlot& slot, const FusedImages& images, const FusedSettings& settings,
                 int32_t bob_count_limit, Placement target_placement, const std::string& what,
                 bool* completed = nullptr) {
        const bool gated = slot.gate == kWithGate;
        const PlacedImage* prev = gated ? &images.prev : nullptr;
        const PlacedImage* next = gated ? &images.next : nullptr;
        const int32_t expected_count = ReferenceBobCount(images.source, settings.comb_level);
        const PassOutcome expected =
            RunMedianKernel(reference_.median_pass[slot.window][slot.rows][slot.gate], images.source, prev, next,
                            settings.median_threshold, settings.temporal_threshold, target_placement);
        const BobAndPassOutcome actual = RunBobAndPassKernel(
            KernelAt(table_, slot), images.source, prev, next, settings.median_threshold,
            settings.temporal_threshold, settings.comb_level, bob_count_limit, target_placement);
        const FrameGeometry& geometry = images.source.geometry();
        std::string problem;
        if (actual.result.bob_count != expected_count) {
            problem = "bob count " + std::to_string(actual.result.bob_count) + " instead of " +
                      std::to_string(expected_count);
        } else if (expected_count <= bob_count_limit && !actual.result.pass_completed) {
            problem = "pass left undone within the limit";
        } else if (slot.rows == kAdjacentRows && !actual.result.pass_completed) {
            problem = "progressive pass left undone";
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
                      << settings.comb_level << ", limit " << bob_count_limit << ": " << problem;
        return false;
    }

    static std::vector<int32_t> LimitsAround(int32_t count) {
        return {INT32_MAX, count + 1, count, count - 1, count / 2, -1, INT32_MIN};
    }

    static constexpr int32_t kMaxReportedFailures = 5;

    KernelTable reference_ = ScalarKernels();
    KernelTable table_{};
};

TEST_P(BobAndPassLevel, LevelHasItsOwnFusedKernels) {
    EXPECT_EQ(table_.level, GetParam());
    const KernelTable below = SelectKernels(static_cast<CpuLevel>(static_cast<int32_t>(GetParam()) - 1));
    std::vector<BobAndPassKernel> seen;
    for (const FusedSlot& slot : kFusedSlots) {
        const BobAndPassKernel kernel = KernelAt(table_, slot);
        EXPECT_NE(kernel, nullptr) << SlotName(slot);
        EXPECT_EQ(KernelAt(reference_, slot), nullptr) << SlotName(slot);
        EXPECT_NE(kernel, KernelAt(below, slot)) << SlotName(slot) << " is the level below's";
        for (BobAndPassKernel other : seen) {
            EXPECT_NE(kernel, other) << SlotName(slot) << " shares its kernel with another slot";
        }
        seen.push_back(kernel);
    }
}

// Every width up to 70 (every tail of both vector widths, the smallest that
// reach the sweep), every height to 12 and 20 (odd and even, so the bob
// image's last row is copied or interpolated), padded strides, images flush
// against unreadable memory or off the alignment; at no limit, at the true
// count and just below it.
TEST_P(BobAndPassLevel, EveryGeometryMatchesTheReference) {
    constexpr int32_t kMaxWidth = 70;
    const std::array<int32_t, 14> heights = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20};
    const std::array<Content, 4> contents = {Content::kNoise, Content::kImpulses, Content::kWoven, Content::kCombed};
    const std::array<FusedSettings, 3> settings = {{{400, 120, 750}, {0, 0, 1}, {40, 12, 0}}};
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
                const int32_t count = ReferenceBobCount(images.source, setting.comb_level);
                const std::string what = std::to_string(width) + "x" + std::to_string(height) + " stride " +
                                         std::to_string(geometry.stride) + " " + ContentName(content);
                for (const FusedSlot& slot : kFusedSlots) {
                    for (int32_t limit : {INT32_MAX, count, count - 1}) {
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
// the reference's answer, the levels at which interpolated rows count too.
TEST_P(BobAndPassLevel, ThresholdAndLevelExtremesMatchTheReference) {
    const std::array<int32_t, 11> thresholds = {INT32_MIN, -1, 0, 1, 2, 32767, 32768, 65535, 65536, 65537, INT32_MAX};
    const std::array<int32_t, 12> levels = {INT32_MIN, -32769, -32768, -1, 0, 1, 2, 32767, 32768, 65536, INT32_MAX,
                                            750};
    const std::array<FrameGeometry, 2> geometries = {{{37, 14, 41}, {70, 11, 70}}};
    int32_t failures = 0;
    uint32_t seed = 1000;
    for (const FrameGeometry& geometry : geometries) {
        for (Content content : {Content::kNoise, Content::kExtremes, Content::kFewLumas, Content::kImpulses,
                                Content::kFlat, Content::kWoven, Content::kCombed}) {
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
                const int32_t count = ReferenceBobCount(images.source, level);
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

// Lumas whose bob-image second difference wraps (even rows 16384 apart from
// the rows two above and below, or at the ends of the range) in the edge
// columns, which the reference counts, and in inner ones, which the sweep
// does; with an even and an odd height, so the last even row's count
// against the copied last row is in it.
TEST_P(BobAndPassLevel, WrappedDifferencesCountAsTheReferenceInEdgeAndInnerColumns) {
    constexpr std::array<int16_t, 7> kEvenRowLumas = {-32768, 32767, -32768, 16384, 0, 16384, 32767};
    int32_t failures = 0;
    for (const FrameGeometry& geometry : {FrameGeometry{37, 14, 40}, FrameGeometry{37, 15, 40}}) {
        for (const int32_t level : {750, 1, 16000}) {
            FusedImages images(geometry, Content::kFlat, 41, 120, Placement::kFlush);
            for (const int32_t x : {0, 5, 20, geometry.width - 1}) {
                for (int32_t y = 0; y < geometry.height; y += 2) {
                    images.source.at(x, y).y = kEvenRowLumas[static_cast<size_t>(y / 2) % kEvenRowLumas.size()];
                }
            }
            const FusedSettings setting{400, 120, level};
            const int32_t count = ReferenceBobCount(images.source, level);
            ASSERT_GT(count, 0) << "level " << level;
            for (const FusedSlot& slot : kFusedSlots) {
                for (const int32_t limit : {INT32_MAX, count - 1}) {
                    if (!Matches(slot, images, setting, limit, Placement::kOffset2, "wrapped even rows") &&
                        ++failures >= kMaxReportedFailures) {
                        return;
                    }
                }
            }
        }
    }
}

// Spots on the even rows of one band, smooth picture elsewhere: the count
// passes a small limit just below wherever the band starts, so the pass is
// given up and the count handed over at every row of the frame in turn,
// and the parts counted before and after the hand-off must add up exactly.
TEST_P(BobAndPassLevel, GivingUpAtAnyRowKeepsTheCountExact) {
    constexpr int32_t kBandRows = 4;
    int32_t failures = 0;
    for (const FrameGeometry& geometry : {FrameGeometry{53, 40, 57}, FrameGeometry{53, 41, 53}}) {
        for (int32_t band_start = 0; band_start + kBandRows <= geometry.height; ++band_start) {
            FusedImages images(geometry, Content::kFlat, 90 + static_cast<uint32_t>(band_start), 120,
                               Placement::kFlush);
            SpotEvenRows(images.source, band_start, kBandRows);
            const FusedSettings setting{400, 120, 750};
            const int32_t count = ReferenceBobCount(images.source, setting.comb_level);
            ASSERT_GT(count, 10);
            const std::string what = "spots from row " + std::to_string(band_start) + " of " +
                                     std::to_string(geometry.height);
            for (const FusedSlot& slot : kSomeSlots) {
                for (const int32_t limit : {0, 1, 7, count / 3, count - 1}) {
                    bool completed = true;
                    if (!Matches(slot, images, setting, limit, Placement::kOffset2, what, &completed) &&
                        ++failures >= kMaxReportedFailures) {
                        return;
                    }
                    // A band far enough from the bottom passes a limit well
                    // below the count while rows are still to sweep.
                    if (slot.rows == kFieldRows && limit < count / 2 && band_start + 3 * kBandRows <= geometry.height) {
                        EXPECT_FALSE(completed) << what << ", limit " << limit << ": the pass was not given up";
                    }
                }
            }
        }
    }
}

// Spots in the top rows only: the count runs well ahead of its share of
// the limit early on, although the whole frame stays within it, as a
// picture with a detailed top would. The field pass must still come out
// whole at the limit, and be given up one past it.
TEST_P(BobAndPassLevel, SpotsAtTheTopOnlyStillGetTheWholePass) {
    constexpr int32_t kSpottedRows = 24;
    const FrameGeometry geometry{173, 200, 176};
    FusedImages images(geometry, Content::kFlat, 31, 120, Placement::kFlush);
    SpotEvenRows(images.source, 0, kSpottedRows);
    const FusedSettings setting{400, 120, 750};
    const int32_t count = ReferenceBobCount(images.source, setting.comb_level);
    ASSERT_GT(count, 100);
    int32_t failures = 0;
    for (const FusedSlot& slot : kFusedSlots) {
        for (int32_t limit : {count, count + 1, 2 * count, count - 1}) {
            bool completed = false;
            if (!Matches(slot, images, setting, limit, Placement::kOffset2, "spots at the top", &completed) &&
                ++failures >= kMaxReportedFailures) {
                return;
            }
            if (slot.rows == kFieldRows && limit < count) {
                EXPECT_FALSE(completed) << SlotName(slot) << ": a field pass past the limit should be given up";
            }
        }
    }
}

// Frames of video size, mostly vector work, limits around the true count.
TEST_P(BobAndPassLevel, VideoFramesMatchTheReference) {
    int32_t failures = 0;
    uint32_t seed = 7000;
    for (const FrameGeometry& geometry : {FrameGeometry{720, 480, 736}, FrameGeometry{1920, 1080, 1920}}) {
        for (Content content : {Content::kWoven, Content::kImpulses}) {
            const FusedImages images(geometry, content, ++seed, 120, Placement::kFlush);
            const FusedSettings setting{400, 120, 750};
            const int32_t count = ReferenceBobCount(images.source, setting.comb_level);
            for (const FusedSlot& slot : kSomeSlots) {
                for (int32_t limit : {INT32_MAX, count, count - 1, count / 2}) {
                    if (!Matches(slot, images, setting, limit, Placement::kOffset2, ContentName(content)) &&
                        ++failures >= kMaxReportedFailures) {
                        return;
                    }
                }
            }
        }
    }
}

// Rows so wide that sixteen-bit lane counts would wrap within one row, with
// every position of the even rows counted.
TEST_P(BobAndPassLevel, VeryWideRowsCountExactly) {
    const FrameGeometry geometry{300001, 7, 300001};
    FusedImages images(geometry, Content::kFlat, 9, 0, Placement::kFlush);
    for (int32_t x = 0; x < geometry.width; ++x) {
        images.source.at(x, 2).y = 20000;
        images.source.at(x, 4).y = -20000;
    }
    for (int32_t level : {1, 750}) {
        for (const FusedSlot& slot : {kFusedSlots[0], kFusedSlots[4]}) {
            EXPECT_TRUE(Matches(slot, images, FusedSettings{400, 0, level}, INT32_MAX, Placement::kFlush, "very wide"));
        }
    }
}

// Scratch grown for a narrower frame: the kernel must not run past it, and
// still gives the reference's answers.
TEST_P(BobAndPassLevel, ScratchNarrowerThanTheFrameGivesTheReference) {
    const FrameGeometry frame{70, 12, 72};
    const FusedImages images(frame, Content::kImpulses, 77, 12, Placement::kFlush);
    WorkBuffers buffers{};
    ASSERT_TRUE(Ensure(buffers, FrameGeometry{20, 12, 20}));
    ASSERT_LT(buffers.row_scratch_pitch, frame.width);
    const int32_t expected_count = ReferenceBobCount(images.source, 1);
    for (const FusedSlot& slot : kFusedSlots) {
        const bool gated = slot.gate == kWithGate;
        PlacedImage expected(frame, Placement::kFlush);
        PlacedImage actual(frame, Placement::kFlush);
        MedianPassJob job{images.source.data(), expected.data(),  gated ? images.prev.data() : nullptr,
                          gated ? images.next.data() : nullptr, frame, 40, 12, &buffers};
        const int64_t replaced = reference_.median_pass[slot.window][slot.rows][slot.gate](job);
        job.target = actual.data();
        const BobAndPassKernel kernel = KernelAt(table_, slot);
        const BobAndPassResult result = kernel(BobAndPassJob{job, 1, INT32_MAX});
        EXPECT_EQ(result.bob_count, expected_count) << SlotName(slot);
        EXPECT_TRUE(result.pass_completed) << SlotName(slot);
        EXPECT_EQ(result.replaced, replaced) << SlotName(slot);
        EXPECT_EQ(FirstDifference(expected.Contents(), actual.Contents(), frame), "") << SlotName(slot);
        EXPECT_GT(replaced, 0) << SlotName(slot) << ": the frame should have impulses to replace";
    }
    Release(buffers);
}

// No pixel at all: every image is an inaccessible page, and the count is 0
// even at a level where every position would count.
TEST_P(BobAndPassLevel, FramesWithoutPixelsReadAndWriteNothing) {
    for (const FrameGeometry& geometry : {FrameGeometry{0, 10, 16}, FrameGeometry{-3, 10, 16}, FrameGeometry{8, 0, 8},
                                          FrameGeometry{30, -2, 30}}) {
        GuardedPixels nothing(0);
        WorkBuffers buffers{};
        for (const FusedSlot& slot : kFusedSlots) {
            const MedianPassJob job{nothing.data(), nothing.data(), nothing.data(), nothing.data(),
                                    geometry,       0,              0,              &buffers};
            const BobAndPassKernel kernel = KernelAt(table_, slot);
            const BobAndPassResult result = kernel(BobAndPassJob{job, -1, 0});
            EXPECT_EQ(result.bob_count, 0) << SlotName(slot) << " " << geometry.width << "x" << geometry.height;
            EXPECT_EQ(result.replaced, 0) << SlotName(slot);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, BobAndPassLevel, ::testing::ValuesIn(kVectorLevels),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
