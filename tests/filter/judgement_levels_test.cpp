// The whole per-frame entry point at every instruction-set level against
// the scalar kernels, bit for bit: both host buffers (padding included),
// which one comes back as the result, and what the frame report says. The
// cases lean on the judgement: combed, woven and noisy frames, the two-pass
// check, the display, and comb levels at the edges of the sixteen-bit range.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filter/filter_state.h"
#include "filter/frame_sequence.h"
#include "tests/filter/random_image.h"
#include "tests/filter/report_checks.h"
#include "tests/filter/test_image.h"
#include "tests/filter/woven_frames.h"

namespace medianfilter::testing {
namespace {

// The middle frame of the clip, so that both a previous and a next frame exist for the temporal
// gate.
constexpr int32_t kFrameIndex = 1;
constexpr int32_t kClipLength = 3;
// The display cases depend on this answer: a host that reports writing gets no display.
constexpr int32_t kPreviewing = 0;

// Rows alternating around a mid level with a random swing per pixel, now and
// then a pixel left flat: combs of every run length, around the default
// level.
TestImage NoisyComb(int32_t width, int32_t height, int32_t stride, uint32_t seed) {
    TestImage image(width, height, stride, Pixel{0, 0, 0});
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int32_t> swing(0, 700);
    std::uniform_int_distribution<int32_t> chance(0, 9);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sign = y % 2 == 0 ? 1 : -1;
            // chance is drawn first and swing only for pixels that are not left flat, so the order
            // of the draws is part of the image a seed gives. Luma stays within 1300 and 2700, up
            // on even rows and down on odd ones.
            const int32_t luma = 2000 + (chance(generator) == 0 ? 0 : sign * swing(generator));
            image.at(x, y) = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(x - y), static_cast<int16_t>(-x)};
        }
    }
    return image;
}

enum class Content { kWovenBars, kNoisyComb, kRandomFullRange };

struct Clip {
    TestImage previous;
    TestImage current;
    TestImage next;
};

// The widths 61, 53 and 47 are odd, so no row divides evenly into groups of 2, 4, 8 or 16 pixels.
// The noisy frames have three padding columns and the random ones none.
Clip MakeClip(Content content) {
    switch (content) {
        case Content::kWovenBars:
            return Clip{MovingBarFrame(61, 44, 8, 12, 6), MovingBarFrame(61, 44, 14, 12, 6),
                        MovingBarFrame(61, 44, 20, 12, 6)};
        case Content::kNoisyComb:
            return Clip{NoisyComb(53, 37, 56, 1), NoisyComb(53, 37, 56, 2), NoisyComb(53, 37, 56, 3)};
        case Content::kRandomFullRange:
            return Clip{RandomImage(47, 29, 47, 4, -32768, 32767), RandomImage(47, 29, 47, 5, -32768, 32767),
                        RandomImage(47, 29, 47, 6, -32768, 32767)};
    }
    // Reached only by a value outside the enumeration. Without a default label the compiler can
    // warn when an enumerator is added but not handled.
    return Clip{TestImage(0, 0, Pixel{}), TestImage(0, 0, Pixel{}), TestImage(0, 0, Pixel{})};
}

const char* ContentName(Content content) {
    switch (content) {
        case Content::kWovenBars: return "woven bars";
        case Content::kNoisyComb: return "noisy comb";
        case Content::kRandomFullRange: return "random over the whole range";
    }
    return "?";
}

// Holds a reference, so the clip must outlive it. Frames 0 and 2 have images; any other number,
// the current frame's included, gets null.
class ClipServices final : public FrameServices {
public:
    explicit ClipServices(const Clip& clip) : clip_(clip) {}
    const Pixel* GetFrameImage(int32_t frame_number) override {
        if (frame_number == kFrameIndex - 1) {
            return clip_.previous.data();
        }
        return frame_number == kFrameIndex + 1 ? clip_.next.data() : nullptr;
    }
    int32_t IsWritingOutput() override { return kPreviewing; }

private:
    const Clip& clip_;
};

struct SettingChange {
    bool is_slider;
    int32_t index;
    int32_t value;
};

struct JudgementCase {
    const char* name;
    std::vector<SettingChange> changes;
};

// Order matters: CasesReachTheJudgementPaths picks entries 2 and 7 by index, so new cases belong
// at the end. One step of kSliderInterLevel is 15 levels: 2184 gives 32760, which fits sixteen
// bits, while 2185 gives 32775, which would wrap to -32761 in a kernel that narrowed it and make
// everything count. The names only label traces, so they may contain spaces.
const std::vector<JudgementCase> kCases = {
    {"defaults", {}},
    {"display", {{false, kCheckShowJudgement, kCheckboxOn}}},
    {"display, any comb interlaced, any bob comb overturns",
     {{false, kCheckShowJudgement, kCheckboxOn}, {true, kSliderInterCount, 0}, {true, kSliderInterCount2, 0}}},
    {"two-pass check off", {{false, kCheckTwoPass, kCheckboxOff}, {true, kSliderInterCount, 0}}},
    {"any comb interlaced", {{true, kSliderInterCount, 0}}},
    {"comb level 0", {{true, kSliderInterLevel, 0}, {false, kCheckShowJudgement, kCheckboxOn}}},
    {"comb level 0, any comb interlaced", {{true, kSliderInterLevel, 0}, {true, kSliderInterCount, 0}}},
    {"comb level -15 (every position counts)",
     {{true, kSliderInterLevel, -1}, {false, kCheckShowJudgement, kCheckboxOn}}},
    {"comb level 32775 (nothing counts)", {{true, kSliderInterLevel, 2185}, {true, kSliderInterCount, 0}}},
    {"comb level 32760", {{true, kSliderInterLevel, 2184}, {true, kSliderInterCount, 0}}},
    {"3x3, five passes, any comb interlaced",
     {{false, kCheckWindow3x3, kCheckboxOn}, {true, kSliderPasses, 5}, {true, kSliderInterCount, 0}}},
    {"temporal gate, two passes", {{false, kCheckUseNeighbours, kCheckboxOn}, {true, kSliderPasses, 2}}},
    {"interlace off", {{false, kCheckInterlace, kCheckboxOff}}},
};

FilterSettings Apply(const JudgementCase& frame_case) {
    FilterSettings settings = DefaultSettings();
    // Changes apply in order, so the later of two for the same index wins. Both arrays hold
    // int32_t, which lets the conditional yield an element that can be assigned to.
    for (const SettingChange& change : frame_case.changes) {
        (change.is_slider ? settings.slider_values[change.index] : settings.checkbox_values[change.index]) =
            change.value;
    }
    return settings;
}

// One frame through ProcessFrame with the kernels of one level.
struct FrameOutcome {
    TestImage current;
    TestImage work;
    bool exchanged;
    FrameReport report;
};

// State and buffers are new for each run, so nothing one level leaves behind can reach another.
// The derived parameters are computed from the case's changed settings, which is how a new comb
// level takes effect.
FrameOutcome RunFrame(const Clip& clip, const FilterSettings& settings, CpuLevel level) {
    FilterState state{};
    ChooseKernels(state, level);
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    WorkBuffers buffers{};
    FrameOutcome outcome{clip.current, TestImage(0, 0, Pixel{}), false, FrameReport{}};
    // The work image needs its final storage before its address goes into frame; assigning it
    // later could leave frame pointing at freed pixels. The fill is the same for each level, so
    // slots that no kernel writes compare equal.
    outcome.work = TestImage(clip.current.geometry().width, clip.current.geometry().height,
                             clip.current.geometry().stride, Pixel{0x1111, 0x2222, 0x3333});
    FrameBuffers frame{outcome.current.data(), outcome.work.data(), clip.current.geometry(), kFrameIndex,
                       kClipLength};
    ClipServices services(clip);
    ProcessFrame(state, buffers, settings.Live(), frame, services, &outcome.report);
    // ProcessFrame may swap the pointers in frame, so the address tells which buffer holds the
    // result. It has to be compared here, while outcome still owns both buffers.
    outcome.exchanged = frame.current_image == outcome.work.data();
    Release(buffers);
    return outcome;
}

void ExpectSameOutcome(const FrameOutcome& expected, const FrameOutcome& actual) {
    EXPECT_EQ(actual.current.pixels(), expected.current.pixels()) << "the buffer current on entry";
    EXPECT_EQ(actual.work.pixels(), expected.work.pixels()) << "the buffer work on entry";
    EXPECT_EQ(actual.exchanged, expected.exchanged);
    ExpectSameReport(expected.report, actual.report);
}

class JudgementLevels : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        // Relies on the enumerators of CpuLevel rising with capability. Skipping in SetUp also
        // keeps the test body from running.
        if (static_cast<int32_t>(DetectCpuLevel()) < static_cast<int32_t>(GetParam())) {
            GTEST_SKIP() << "this processor cannot run " << CpuLevelName(GetParam());
        }
    }
};

TEST_P(JudgementLevels, EveryCaseMatchesTheScalarKernels) {
    for (const Content content : {Content::kWovenBars, Content::kNoisyComb, Content::kRandomFullRange}) {
        const Clip clip = MakeClip(content);
        for (const JudgementCase& frame_case : kCases) {
            SCOPED_TRACE(std::string(ContentName(content)) + ", " + frame_case.name);
            const FilterSettings settings = Apply(frame_case);
            // The scalar outcome is computed anew for each case, so both runs start from the same
            // clip and settings.
            ExpectSameOutcome(RunFrame(clip, settings, CpuLevel::kScalar), RunFrame(clip, settings, GetParam()));
        }
    }
}

// The cases above must reach the paths they are meant for, or a match
// would prove little.
TEST_P(JudgementLevels, CasesReachTheJudgementPaths) {
    const Clip woven = MakeClip(Content::kWovenBars);
    const FrameOutcome defaults = RunFrame(woven, DefaultSettings(), GetParam());
    EXPECT_TRUE(defaults.report.judged);
    EXPECT_GT(defaults.report.comb_count, 0);
    // Entry 2 sets both count sliders to 0, so one comb in the first count is enough to start the
    // bob check.
    const FrameOutcome overturned = RunFrame(woven, Apply(kCases[2]), GetParam());
    EXPECT_TRUE(overturned.report.bob_checked);
    EXPECT_TRUE(overturned.report.display_shown);
    const FrameOutcome every_position = RunFrame(MakeClip(Content::kNoisyComb), Apply(kCases[7]), GetParam());
    // Below level 0 even a flat pixel counts, on each row that has a row above and below it: 53
    // columns times 37 - 2 = 35 rows, or 1855.
    EXPECT_EQ(every_position.report.comb_count, 53 * 35);
}

std::string LevelName(const ::testing::TestParamInfo<CpuLevel>& info) {
    return CpuLevelName(info.param);
}

// The scalar level is left out because it is the reference the others are compared with.
INSTANTIATE_TEST_SUITE_P(Levels, JudgementLevels, ::testing::Values(CpuLevel::kSse2, CpuLevel::kAvx2), LevelName);

}  // namespace
}  // namespace medianfilter::testing
