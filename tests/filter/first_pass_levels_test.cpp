// The per-frame entry at every vector level against the scalar kernels
// around the first pass that the comb count runs with it: frames whose
// count is exactly at the limit or one past it, frames whose judgement the
// bob image overturns, pass counts of 0, 1 and 5, both windows, the gate.
// Both host buffers, the exchange, the report and the host calls must be
// the same.
#include <gtest/gtest.h>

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
#include "tests/filter/logging_services.h"

namespace medianfilter::testing {
namespace {

constexpr int32_t kClipFrames = 3;
constexpr int32_t kFrameIndex = 1;
constexpr Pixel kWorkMarker{0x0bad, -0x0bad, 0x0f0f};

// Columns that comb from top to bottom (rows alternating 200 and 600, second
// differences of +-800, above the default level of 750) count on rows 3 to
// height - 4: 11 each in a frame of 17 rows. The rest is a ramp, which never
// counts, with isolated impulses for the passes and the bob image.
constexpr int32_t kWidth = 70;
constexpr int32_t kHeight = 17;
constexpr int32_t kStride = 73;
constexpr int32_t kCountPerCombColumn = kHeight - 6;
constexpr int16_t kCombLow = 200;
constexpr int16_t kCombHigh = 600;
constexpr int32_t kImpulseOneIn = 5;

void PaintFrame(PlacedImage& image, const std::vector<int32_t>& comb_columns, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> impulse(0, kImpulseOneIn - 1);
    std::uniform_int_distribution<int32_t> height(2000, 9000);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kStride; ++x) {
            int32_t luma = 1000 + 13 * x + 7 * y;
            // Impulses four rows apart at least, so that no two of them
            // make a run; on even rows, which the bob image keeps.
            if (y % 4 == 0 && impulse(random) == 0) {
                luma += height(random);
            }
            image.at(x, y) = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(any(random)),
                                   static_cast<int16_t>(any(random))};
        }
        for (int32_t x : comb_columns) {
            image.at(x, y).y = y % 2 == 0 ? kCombLow : kCombHigh;
        }
    }
}

// Where the frame must end up, checked on the scalar run so that each case
// is known to reach the path it is named for.
enum class Path { kProgressive, kInterlaced, kOverturned, kDisplay, kNotJudged };

struct FrameCase {
    const char* name;
    std::vector<int32_t> comb_columns;
    int32_t inter_count;   // the limit is ten times it
    int32_t inter_count2;  // the bob limit is 170 times it
    int32_t two_pass;
    Path path;
};

// Comb columns at both edges (counted apart from the vector blocks), inside
// the blocks and in the last, overlapping block.
const std::vector<int32_t> kTenColumns = {0, 1, 2, 9, 17, 18, 25, 37, 68, 69};
const std::vector<int32_t> kElevenColumns = {0, 1, 2, 9, 17, 18, 25, 37, 50, 68, 69};

const std::vector<FrameCase> kFrameCases = {
    {"no combs", {}, 50, 50, kCheckboxOn, Path::kProgressive},
    {"count at the limit", kTenColumns, 11, 50, kCheckboxOn, Path::kProgressive},
    {"count one past the limit", kElevenColumns, 12, 50, kCheckboxOn, Path::kInterlaced},
    {"edge column one past the limit", {69}, 1, 50, kCheckboxOn, Path::kInterlaced},
    {"inner column one past the limit", {30}, 1, 50, kCheckboxOn, Path::kInterlaced},
    {"overturned by the bob image", kElevenColumns, 12, 0, kCheckboxOn, Path::kOverturned},
    {"one past the limit, no two-pass check", {0}, 1, 0, kCheckboxOff, Path::kInterlaced},
    {"negative limit", {}, -1, 50, kCheckboxOn, Path::kInterlaced},
};

struct SettingsCase {
    const char* name;
    int32_t window_3x3;
    int32_t use_neighbours;
    int32_t show_judgement;
    int32_t writing_output;
    int32_t interlace;
    PassModeChoice mode_choice;
};

const std::vector<SettingsCase> kSettingsCases = {
    {"cross", kCheckboxOff, kCheckboxOff, kCheckboxOff, 1, kCheckboxOn, PassModeChoice::kAsJudged},
    {"3x3", kCheckboxOn, kCheckboxOff, kCheckboxOff, 1, kCheckboxOn, PassModeChoice::kAsJudged},
    {"cross gated", kCheckboxOff, kCheckboxOn, kCheckboxOff, 1, kCheckboxOn, PassModeChoice::kAsJudged},
    {"3x3 gated", kCheckboxOn, kCheckboxOn, kCheckboxOff, 1, kCheckboxOn, PassModeChoice::kAsJudged},
    {"display asked while writing", kCheckboxOff, kCheckboxOff, kCheckboxOn, 1, kCheckboxOn,
     PassModeChoice::kAsJudged},
    {"display shown", kCheckboxOff, kCheckboxOff, kCheckboxOn, 0, kCheckboxOn, PassModeChoice::kAsJudged},
    {"always field", kCheckboxOff, kCheckboxOff, kCheckboxOff, 1, kCheckboxOn, PassModeChoice::kAlwaysField},
    {"interlace off", kCheckboxOff, kCheckboxOff, kCheckboxOff, 1, kCheckboxOff, PassModeChoice::kAsJudged},
};

struct FrameOutcome {
    std::vector<Pixel> current;
    std::vector<Pixel> work;
    bool exchanged;
    FrameReport report;
    std::vector<std::string> calls;
};

FilterSettings SettingsFor(const FrameCase& frame_case, const SettingsCase& settings_case, int32_t passes) {
    FilterSettings settings = DefaultSettings();
    settings.slider_values[kSliderPasses] = passes;
    settings.slider_values[kSliderInterCount] = frame_case.inter_count;
    settings.slider_values[kSliderInterCount2] = frame_case.inter_count2;
    settings.checkbox_values[kCheckTwoPass] = frame_case.two_pass;
    settings.checkbox_values[kCheckWindow3x3] = settings_case.window_3x3;
    settings.checkbox_values[kCheckUseNeighbours] = settings_case.use_neighbours;
    settings.checkbox_values[kCheckShowJudgement] = settings_case.show_judgement;
    settings.checkbox_values[kCheckInterlace] = settings_case.interlace;
    return settings;
}

FrameOutcome RunFrame(const KernelTable& kernels, const FilterSettings& settings, const SettingsCase& settings_case,
                      const std::vector<std::unique_ptr<PlacedImage>>& clip) {
    const FrameGeometry& geometry = clip[0]->geometry();
    FilterState state{};
    state.kernels = kernels;
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    PlacedImage current(geometry, Placement::kOffset2);
    PlacedImage work(geometry, Placement::kFlush);
    const std::vector<Pixel> frame = clip[kFrameIndex]->Contents();
    std::copy(frame.begin(), frame.end(), current.data());
    work.Fill(kWorkMarker);
    FrameBuffers buffers{current.data(), work.data(), geometry, kFrameIndex, kClipFrames};
    LoggingServices services(clip, settings_case.writing_output);
    WorkBuffers work_buffers{};
    FrameOutcome outcome{};
    ProcessFrame(state, work_buffers, settings.Live(), buffers, services, &outcome.report, settings_case.mode_choice);
    Release(work_buffers);
    outcome.exchanged = buffers.current_image == work.data();
    outcome.current = current.Contents();
    outcome.work = work.Contents();
    outcome.calls = services.log;
    return outcome;
}

std::string Difference(const FrameOutcome& expected, const FrameOutcome& actual, const FrameGeometry& geometry) {
    const FrameReport& e = expected.report;
    const FrameReport& a = actual.report;
    if (a.judged != e.judged || a.comb_count != e.comb_count || a.bob_checked != e.bob_checked ||
        a.bob_count != e.bob_count || a.interlaced != e.interlaced || a.field_mode != e.field_mode ||
        a.display_shown != e.display_shown || a.passed_through != e.passed_through || a.passes_run != e.passes_run) {
        return "report: count " + std::to_string(a.comb_count) + " (" + std::to_string(e.comb_count) +
               "), passes " + std::to_string(a.passes_run) + " (" + std::to_string(e.passes_run) + ")";
    }
    for (int32_t pass = 0; pass < FrameReport::kMaxReportedPasses; ++pass) {
        if (a.replaced[pass] != e.replaced[pass]) {
            return "replaced by pass " + std::to_string(pass + 1);
        }
    }
    if (actual.calls != expected.calls) {
        return "host calls";
    }
    if (actual.exchanged != expected.exchanged) {
        return "exchange";
    }
    if (const std::string at = FirstDifference(expected.current, actual.current, geometry); !at.empty()) {
        return "buffer current on entry at " + at;
    }
    if (const std::string at = FirstDifference(expected.work, actual.work, geometry); !at.empty()) {
        return "buffer work on entry at " + at;
    }
    return "";
}

// Whether the scalar run took the path the case is named for.
bool TookPath(const FrameReport& report, Path path) {
    switch (path) {
        case Path::kProgressive: return report.judged && !report.interlaced && !report.bob_checked;
        case Path::kInterlaced: return report.judged && report.interlaced;
        case Path::kOverturned: return report.bob_checked && !report.interlaced;
        case Path::kDisplay: return report.display_shown;
        case Path::kNotJudged: return !report.judged;
    }
    return false;
}

Path ExpectedPath(const FrameCase& frame_case, const SettingsCase& settings_case) {
    if (settings_case.interlace != kCheckboxOn) {
        return Path::kNotJudged;
    }
    if (settings_case.show_judgement == kCheckboxOn && settings_case.writing_output != 1) {
        return Path::kDisplay;
    }
    return frame_case.path;
}

class FirstPassAtLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        ASSERT_NE(SelectKernels(GetParam()).count_and_pass[kCrossWindow][kNoGate], nullptr);
    }
};

TEST_P(FirstPassAtLevel, EveryFrameMatchesTheScalarKernels) {
    const KernelTable reference = ScalarKernels();
    const KernelTable level = SelectKernels(GetParam());
    const FrameGeometry geometry{kWidth, kHeight, kStride};
    int32_t failures = 0;
    uint32_t seed = 1;
    for (const FrameCase& frame_case : kFrameCases) {
        std::vector<std::unique_ptr<PlacedImage>> clip;
        for (int32_t frame = 0; frame < kClipFrames; ++frame) {
            clip.push_back(std::make_unique<PlacedImage>(geometry, kPlacements[static_cast<size_t>(frame)]));
            PaintFrame(*clip.back(), frame_case.comb_columns, ++seed);
        }
        for (const SettingsCase& settings_case : kSettingsCases) {
            for (int32_t passes : {0, 1, 5}) {
                const FilterSettings settings = SettingsFor(frame_case, settings_case, passes);
                const FrameOutcome expected = RunFrame(reference, settings, settings_case, clip);
                const FrameOutcome actual = RunFrame(level, settings, settings_case, clip);
                const std::string what = std::string(frame_case.name) + ", " + settings_case.name + ", " +
                                         std::to_string(passes) + " passes";
                EXPECT_TRUE(TookPath(expected.report, ExpectedPath(frame_case, settings_case))) << what;
                if (const std::string difference = Difference(expected, actual, geometry); !difference.empty()) {
                    ADD_FAILURE() << CpuLevelName(GetParam()) << ", " << what << ": " << difference;
                    if (++failures >= 5) {
                        return;
                    }
                }
            }
        }
    }
}

// The cases at the limit must count exactly what they are built for, or
// "at the limit" would be a name only.
TEST_P(FirstPassAtLevel, CountsSitWhereTheCasesSay) {
    const FrameGeometry geometry{kWidth, kHeight, kStride};
    const KernelTable level = SelectKernels(GetParam());
    for (const FrameCase& frame_case : kFrameCases) {
        std::vector<std::unique_ptr<PlacedImage>> clip;
        for (int32_t frame = 0; frame < kClipFrames; ++frame) {
            clip.push_back(std::make_unique<PlacedImage>(geometry, Placement::kFlush));
            PaintFrame(*clip.back(), frame_case.comb_columns, 3);
        }
        const FrameOutcome outcome =
            RunFrame(level, SettingsFor(frame_case, kSettingsCases[0], 1), kSettingsCases[0], clip);
        EXPECT_EQ(outcome.report.comb_count,
                  kCountPerCombColumn * static_cast<int32_t>(frame_case.comb_columns.size()))
            << frame_case.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FirstPassAtLevel, ::testing::ValuesIn(kVectorLevels),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
