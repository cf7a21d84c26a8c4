/*
 * Runs the per-frame filter twice on the same input, once with the scalar kernels and once with
 * the kernels of one vector level, and reports where the two outcomes part. PaintWovenFrame fills
 * a three-frame clip, RunFrame copies one of its frames into a new buffer and calls ProcessFrame,
 * with ClipServices answering requests for neighbours, and hands back both buffers and the report
 * as a FrameOutcome. Both runs start from the same clip and settings, so a difference points to
 * the kernels. Each level gets 8 sizes, 2 motions, 10 settings and 2 frame numbers, 320
 * comparisons unless failures end the test early.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_sequence.h"
#include "filter/settings.h"
#include "tests/filter/kernel_levels.h"

namespace medianfilter::testing {
namespace {

constexpr int32_t kClipFrames = 3;
// RunFrame fills the work image with this before the filter runs, so a pixel that one level writes
// and the other leaves alone shows up as a difference.
constexpr Pixel kWorkMarker{0x0bad, -0x0bad, 0x0f0f};

// Vertical stripes whose odd rows move by `motion` columns (combing on every
// stripe edge when it is not 0), a little noise and a share of impulses.
void PaintWovenFrame(PlacedImage& image, int32_t motion, uint32_t seed) {
    constexpr int32_t kStripeWidth = 6;
    constexpr int16_t kDark = 900;
    constexpr int16_t kBright = 1700;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> noise(-8, 8);
    std::uniform_int_distribution<int32_t> impulse(0, 24);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    const FrameGeometry& geometry = image.geometry();
    for (int32_t y = 0; y < geometry.height; ++y) {
        // Goes up to the stride, not the width, so the padding also holds definite values that
        // both runs share.
        for (int32_t x = 0; x < geometry.stride; ++x) {
            // With motion 3, half a stripe, column 3 of row 1 counts as 6 and is bright (6 / 6 =
            // 1), while column 3 of row 0 stays dark (3 / 6 = 0). Rows above each other then
            // differ by about 800 in luma there.
            const int32_t shifted = x + (y % 2 == 1 ? motion : 0);
            int32_t luma = ((shifted / kStripeWidth) % 2 == 0 ? kDark : kBright) + noise(random);
            // One draw in 25 on average swaps the stripe value for an arbitrary 16-bit one, which
            // gives the median something to replace and brings values near both ends of the
            // int16_t range into the kernels.
            if (impulse(random) == 0) {
                luma = any(random);
            }
            image.at(x, y) = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(any(random)),
                                   static_cast<int16_t>(any(random))};
        }
    }
}

// The clip's frames, by number; numbers outside it get the first frame,
// whose answer is never read.
class ClipServices final : public FrameServices {
public:
    ClipServices(const std::vector<std::unique_ptr<PlacedImage>>& clip, int32_t writing_output)
        : clip_(clip), writing_output_(writing_output) {}
    const Pixel* GetFrameImage(int32_t frame_number) override {
        // The range test comes before the cast to size_t, which would turn -1 into a huge index.
        // The fallback needs a clip with at least one frame.
        const bool inside = frame_number >= 0 && frame_number < static_cast<int32_t>(clip_.size());
        return clip_[inside ? static_cast<size_t>(frame_number) : 0]->data();
    }
    int32_t IsWritingOutput() override { return writing_output_; }

private:
    // A reference, not a copy: the clip must outlive this object, as it does in RunFrame, where
    // the services are a local and the clip belongs to the caller.
    const std::vector<std::unique_ptr<PlacedImage>>& clip_;
    int32_t writing_output_;
};

struct SettingsCase {
    const char* name;
    FilterSettings settings;
    int32_t writing_output;
};

// Starts from the defaults and overwrites just the listed entries, so a case states what sets it
// apart. If an index is listed twice, the later value stands.
FilterSettings With(std::initializer_list<std::pair<SliderIndex, int32_t>> sliders,
                    std::initializer_list<std::pair<CheckboxIndex, int32_t>> checkboxes) {
    FilterSettings settings = DefaultSettings();
    for (const auto& [index, value] : sliders) {
        settings.slider_values[index] = value;
    }
    for (const auto& [index, value] : checkboxes) {
        settings.checkbox_values[index] = value;
    }
    return settings;
}

// Low count limits, so that the woven frames are judged interlaced.
std::vector<SettingsCase> SettingsCases() {
    // The last number of a case is the host's answer to IsWritingOutput. The final two cases have
    // the same settings and differ in that answer: with 0 the judgement display may appear, with 1
    // it is held back.
    return {
        {"defaults", DefaultSettings(), 1},
        {"judged interlaced", With({{kSliderInterCount, 0}, {kSliderInterCount2, 100}}, {}), 1},
        {"3x3, five passes", With({{kSliderPasses, 5}, {kSliderInterCount, 0}}, {{kCheckWindow3x3, kCheckboxOn}}), 1},
        {"neighbours", With({{kSliderInterCount, 0}, {kSliderInterCount2, 100}}, {{kCheckUseNeighbours, kCheckboxOn}}),
         1},
        {"neighbours, 3x3, progressive",
         With({{kSliderPasses, 2}}, {{kCheckUseNeighbours, kCheckboxOn}, {kCheckWindow3x3, kCheckboxOn},
                                     {kCheckInterlace, kCheckboxOff}}),
         1},
        {"threshold 0", With({{kSliderThreshold, 0}, {kSliderPasses, 3}}, {{kCheckUseNeighbours, kCheckboxOn}}), 1},
        {"threshold beyond the range", With({{kSliderThreshold, 7000}}, {{kCheckUseNeighbours, kCheckboxOn}}), 1},
        {"negative threshold", With({{kSliderThreshold, -5}}, {{kCheckUseNeighbours, kCheckboxOn}}), 1},
        {"judgement display", With({{kSliderInterCount, 0}}, {{kCheckShowJudgement, kCheckboxOn}}), 0},
        {"display not shown while writing", With({{kSliderInterCount, 0}}, {{kCheckShowJudgement, kCheckboxOn}}), 1},
    };
}

// What the host holds after one frame.
struct FrameOutcome {
    // The images are kept by the buffer they were allocated as, not by their role: after an
    // exchange the filtered frame is in work.
    std::vector<Pixel> current;
    std::vector<Pixel> work;
    bool exchanged;
    FrameReport report;
};

FrameOutcome RunFrame(const KernelTable& kernels, const SettingsCase& settings_case,
                      const std::vector<std::unique_ptr<PlacedImage>>& clip, int32_t frame_index,
                      Placement placement) {
    const FrameGeometry& geometry = clip[0]->geometry();
    // Built anew for each run, so that nothing derived for an earlier case or another kernel table
    // carries over.
    FilterState state{};
    state.kernels = kernels;
    ComputeDerivedParameters(state, settings_case.settings.slider_values.data(),
                             settings_case.settings.checkbox_values.data());
    // The filter may write into its current image, so it gets a copy. The clip's own frame stays
    // as painted for the other run and for neighbour requests.
    PlacedImage current(geometry, placement);
    PlacedImage work(geometry, Placement::kFlush);
    const std::vector<Pixel> frame = clip[static_cast<size_t>(frame_index)]->Contents();
    std::copy(frame.begin(), frame.end(), current.data());
    work.Fill(kWorkMarker);
    FrameBuffers buffers{current.data(), work.data(), geometry, frame_index, kClipFrames};
    ClipServices services(clip, settings_case.writing_output);
    WorkBuffers work_buffers{};
    FrameOutcome outcome{};
    ProcessFrame(state, work_buffers, settings_case.settings.Live(), buffers, services, &outcome.report);
    Release(work_buffers);
    // An exchange shows in buffers, whose current_image then points at the work image, so
    // comparing addresses tells which of the two holds the result.
    outcome.exchanged = buffers.current_image == work.data();
    outcome.current = current.Contents();
    outcome.work = work.Contents();
    return outcome;
}

std::string ReportDifference(const FrameReport& a, const FrameReport& b) {
    // The judgement and the number of passes come first: when they differ, the replaced counts may
    // differ merely as a consequence.
    if (a.judged != b.judged || a.comb_count != b.comb_count || a.bob_checked != b.bob_checked ||
        a.bob_count != b.bob_count || a.interlaced != b.interlaced || a.display_shown != b.display_shown ||
        a.passed_through != b.passed_through || a.passes_run != b.passes_run) {
        return "judgement or pass count";
    }
    for (int32_t pass = 0; pass < FrameReport::kMaxReportedPasses; ++pass) {
        if (a.replaced[pass] != b.replaced[pass]) {
            // The text numbers passes from 1, so replaced[0] is reported as pass 1.
            return "replaced count of pass " + std::to_string(pass + 1);
        }
    }
    return "";
}

class FrameAtLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        // Kernels of a level the processor lacks could stop the whole program at an illegal
        // instruction. Skipping in SetUp keeps the test body from running.
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
    }
};

// The whole per-frame entry with this level's kernels against the scalar
// kernels: both buffers, the exchange and the report, for progressive and
// woven frames, the display, the gate, several passes and small frames.
TEST_P(FrameAtLevel, EveryFrameMatchesTheScalarKernels) {
    const KernelTable reference = ScalarKernels();
    const KernelTable level = SelectKernels(GetParam());
    // Width, height and stride. Three sizes have padding after each row (75 for 70, 4 for 2, 20
    // for 18); in the others the rows follow each other directly. 1x1 and 2x5 are narrower than a
    // 3x3 window.
    const std::array<FrameGeometry, 8> geometries = {
        {{70, 24, 75}, {33, 9, 33}, {19, 10, 19}, {1, 1, 1}, {2, 5, 4}, {41, 4, 41}, {203, 40, 203}, {18, 13, 20}}};
    int32_t failures = 0;
    uint32_t seed = 1;
    for (const FrameGeometry& geometry : geometries) {
        for (int32_t motion : {0, 3}) {
            std::vector<std::unique_ptr<PlacedImage>> clip;
            for (int32_t frame = 0; frame < kClipFrames; ++frame) {
                clip.push_back(std::make_unique<PlacedImage>(geometry, kPlacements[frame]));
                // The seed grows through the whole test, so each frame gets its own noise, and it
                // starts from a fixed value, so a failure can be repeated.
                PaintWovenFrame(*clip.back(), motion, ++seed);
            }
            for (const SettingsCase& settings_case : SettingsCases()) {
                // Frame 0 has just its next frame inside the clip, while frame 1 has a neighbour
                // on each side.
                for (int32_t frame_index : {0, 1}) {
                    const Placement placement = kPlacements[static_cast<size_t>(frame_index + motion) % 3];
                    const FrameOutcome expected = RunFrame(reference, settings_case, clip, frame_index, placement);
                    const FrameOutcome actual = RunFrame(level, settings_case, clip, frame_index, placement);
                    std::string difference = ReportDifference(expected.report, actual.report);
                    // One message is kept per comparison, and a later check overwrites the
                    // report's text: the exchange goes first, then the current image, then the
                    // work image. The report's own difference is shown when all of these agree.
                    if (expected.exchanged != actual.exchanged) {
                        difference = "exchange";
                    } else if (const std::string at = FirstDifference(expected.current, actual.current, geometry);
                               !at.empty()) {
                        difference = "current image at " + at;
                    } else if (const std::string at_work = FirstDifference(expected.work, actual.work, geometry);
                               !at_work.empty()) {
                        difference = "work image at " + at_work;
                    }
                    if (!difference.empty()) {
                        ADD_FAILURE() << CpuLevelName(GetParam()) << ", " << settings_case.name << ", "
                                      << geometry.width << "x" << geometry.height << " motion " << motion
                                      << " frame " << frame_index << ": " << difference;
                        // The fifth failure ends the test for this level, since a faulty kernel is
                        // likely to fail in many of the combinations and flood the log.
                        if (++failures >= 5) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameAtLevel, ::testing::ValuesIn(kVectorLevels),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
