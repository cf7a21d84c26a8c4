// The two-pass check inside the whole per-frame entry, at every level (the
// scalar kernels included) against the plain steps run one after the other,
// which always build the bob image in the work buffer: whether the frame
// then runs passes (which overwrite it) or not (no pass yet, or the display
// shown), both host buffers, the exchange and the judgement must come out
// as those steps leave them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/filter_state.h"
#include "filter/frame_sequence.h"
#include "filter/interlace_judgement.h"
#include "filter/settings.h"
#include "tests/filter/kernel_levels.h"
#include "tests/filter/random_image.h"
#include "tests/filter/scalar_steps.h"
#include "tests/filter/woven_frames.h"

namespace medianfilter::testing {
namespace {

constexpr Pixel kWorkLeftover{0x0bad, -0x0bad, 0x0f0f};
constexpr int32_t kSpotRow = 4;
constexpr int16_t kSpot = 9000;

// A moving bar combs on its edges; a few bright spots on an even row, which
// the bob image keeps, give the bob count something to find; noise in the
// colour differences shows any mix-up of components.
TestImage CombedFrame(const FrameGeometry& geometry, uint32_t seed) {
    TestImage frame = MovingBarFrame(geometry.width, geometry.height, 3, 9, 5);
    const TestImage noise = RandomImage(geometry.width, geometry.height, frame.geometry().stride, seed, -32768, 32767);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            frame.at(x, y).cb = noise.at(x, y).cb;
            frame.at(x, y).cr = noise.at(x, y).y;
        }
    }
    if (geometry.height > kSpotRow) {
        for (int32_t x = geometry.width / 2; x < geometry.width; x += 4) {
            frame.SetLuma(x, kSpotRow, kSpot);
        }
    }
    return frame;
}

class AnsweringServices final : public FrameServices {
public:
    explicit AnsweringServices(int32_t writing_output) : writing_output_(writing_output) {}
    const Pixel* GetFrameImage(int32_t) override { return nullptr; }
    int32_t IsWritingOutput() override { return writing_output_; }

private:
    int32_t writing_output_;
};

// The host's buffers as they were on entry.
struct Outcome {
    TestImage current;
    TestImage work;
    bool exchanged;
    FrameReport report;

    // The buffer that current_image designates at the end, and the other.
    const TestImage& Result() const { return exchanged ? work : current; }
    const TestImage& Other() const { return exchanged ? current : work; }
};

Outcome RunFrame(CpuLevel level, const FilterSettings& settings, const TestImage& frame, int32_t writing_output) {
    FilterState state{};
    ChooseKernels(state, level);
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    Outcome outcome{frame, TestImage::Like(frame, kWorkLeftover), false, FrameReport{}};
    FrameBuffers buffers{outcome.current.data(), outcome.work.data(), frame.geometry(), 0, 1};
    AnsweringServices services(writing_output);
    WorkBuffers work_buffers{};
    ProcessFrame(state, work_buffers, settings.Live(), buffers, services, &outcome.report);
    Release(work_buffers);
    outcome.exchanged = buffers.current_image == outcome.work.data();
    return outcome;
}

struct CheckCase {
    const char* name;
    int32_t inter_level;
    int32_t inter_count2;  // 0: any bob comb overturns the judgement
    int32_t show_judgement;
    int32_t writing_output;
};

const std::vector<CheckCase> kCheckCases = {
    {"stays interlaced", 50, 100, kCheckboxOff, 1},
    {"overturned", 50, 0, kCheckboxOff, 1},
    {"comb level 0, overturned", 0, 0, kCheckboxOff, 1},
    {"display shown, stays interlaced", 50, 100, kCheckboxOn, 0},
    {"display shown, overturned", 50, 0, kCheckboxOn, 0},
    {"display asked while writing, overturned", 50, 0, kCheckboxOn, 1},
};

class BobCheckFrames : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
    }
};

TEST_P(BobCheckFrames, BuffersAreWhatThePlainStepsLeave) {
    // Even and odd heights (the bob image's last row differs), widths with
    // and without a vector tail, padded strides.
    const std::vector<FrameGeometry> geometries = {{70, 17, 73}, {53, 12, 53}, {41, 13, 44}, {100, 40, 104}};
    int32_t failures = 0;
    uint32_t seed = 1;
    for (const FrameGeometry& geometry : geometries) {
        const TestImage frame = CombedFrame(geometry, ++seed);
        for (const CheckCase& check : kCheckCases) {
            for (const int32_t passes : {0, 1, 5}) {
                FilterSettings settings = DefaultSettings();
                settings.slider_values[kSliderPasses] = passes;
                settings.slider_values[kSliderInterLevel] = check.inter_level;
                settings.slider_values[kSliderInterCount] = 0;
                settings.slider_values[kSliderInterCount2] = check.inter_count2;
                settings.checkbox_values[kCheckShowJudgement] = check.show_judgement;
                const StepsOutcome expected = RunScalarSteps(settings, frame, TestImage::Like(frame, kWorkLeftover),
                                                             StepsHost{nullptr, nullptr, check.writing_output});
                const Outcome actual = RunFrame(GetParam(), settings, frame, check.writing_output);
                const std::string what = std::to_string(geometry.width) + "x" + std::to_string(geometry.height) +
                                         ", " + check.name + ", " + std::to_string(passes) + " passes";
                EXPECT_TRUE(actual.report.bob_checked) << what << ": the case should reach the two-pass check";
                std::string difference;
                if (actual.report.interlaced != expected.interlaced) {
                    difference = "judgement";
                } else if (actual.report.display_shown != expected.display_shown) {
                    difference = "display";
                } else if (actual.exchanged != expected.exchanged) {
                    difference = "exchange";
                } else if (actual.Result().pixels() != expected.current.pixels()) {
                    difference = "the result";
                } else if (actual.Other().pixels() != expected.work.pixels()) {
                    difference = "the other buffer";
                }
                if (!difference.empty()) {
                    ADD_FAILURE() << CpuLevelName(GetParam()) << ", " << what << ": " << difference << " differs";
                    if (++failures >= 5) {
                        return;
                    }
                }
            }
        }
    }
}

// A frame with no pass yet keeps the bob image in the work buffer: checked
// against the plain bob image itself, so that the comparison above cannot
// pass by both sides leaving the same wrong thing.
TEST_P(BobCheckFrames, NoPassLeavesTheBobImage) {
    const TestImage frame = CombedFrame(FrameGeometry{41, 13, 44}, 9);
    FilterSettings settings = DefaultSettings();
    settings.slider_values[kSliderPasses] = 0;
    settings.slider_values[kSliderInterCount] = 0;
    const Outcome actual = RunFrame(GetParam(), settings, frame, 1);
    TestImage bob = TestImage::Like(frame, kWorkLeftover);
    BuildBobImage(frame.geometry(), frame.data(), bob.data());
    ASSERT_TRUE(actual.report.bob_checked);
    EXPECT_FALSE(actual.exchanged);
    EXPECT_EQ(actual.current.pixels(), frame.pixels());
    EXPECT_EQ(actual.work.pixels(), bob.pixels());
}

INSTANTIATE_TEST_SUITE_P(Levels, BobCheckFrames,
                         ::testing::Values(CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
