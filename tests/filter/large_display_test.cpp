// The judgement display of frames whose comb map outgrows the one the
// plug-in starts with, drawn from a map indexed with the frame's own stride.
#include <gtest/gtest.h>

#include <string>

#include "filter/interlace_judgement.h"
#include "filter/work_buffers.h"
#include "tests/filter/large_frames.h"
#include "tests/filter/recording_host.h"
#include "tests/filter/scalar_steps.h"

namespace medianfilter::testing {
namespace {

constexpr int16_t kBackground = 500;
constexpr int16_t kBar = 3000;
constexpr int32_t kMotion = 8;

// A bar that the odd field shows kMotion columns to the right of the even
// one: combs on the kMotion columns at each of its edges.
TestImage WovenBar(const FrameGeometry& geometry, int32_t left, int32_t bar_width) {
    TestImage image = TestImage::FlatLuma(geometry.width, geometry.height, kBackground, geometry.stride);
    image.TagColours();
    for (int32_t y = 0; y < geometry.height; ++y) {
        const int32_t start = left + (y % 2 == 1 ? kMotion : 0);
        for (int32_t x = start; x < start + bar_width; ++x) {
            image.SetLuma(x, y, kBar);
        }
    }
    return image;
}

struct DisplayCase {
    const char* name;
    FrameGeometry geometry;
    int32_t bar_left;
    int32_t bar_width;
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.name;
}

class LargeDisplay : public ::testing::TestWithParam<DisplayCase> {
protected:
    void SetUp() override { plugin::FilterInit(nullptr); }
    void TearDown() override { plugin::FilterExit(nullptr); }

    RecordingHost host;
};

TEST_P(LargeDisplay, ShowsTheCombsAtTheirOwnPlaces) {
    const DisplayCase& c = GetParam();
    ASSERT_GT(CombMapSlots(c.geometry), CombMapSlots(FrameGeometry{860, 580, 860})) << "fixture: beyond the start";
    host.checkboxes[kCheckShowJudgement] = kCheckboxOn;
    host.writing_output_answer = 0;
    host.Update();
    const TestImage frame = WovenBar(c.geometry, c.bar_left, c.bar_width);
    FilterSettings settings{host.sliders, host.checkboxes};
    const StepsOutcome expected = RunScalarSteps(settings, frame, TestImage::Like(frame, kWorkLeftover),
                                                 StepsHost{nullptr, nullptr, host.writing_output_answer});

    const FrameResult result = host.Run(0, frame);

    EXPECT_TRUE(result.exchanged);
    EXPECT_TRUE(SameSlots(result.result(), expected.current));
    EXPECT_TRUE(SameSlots(result.other(), frame));
    // Worked out by hand: the combs at each edge of the bar have a second
    // difference of twice the step, everything else is black, all red.
    const TestImage& display = result.result();
    const int32_t middle = c.geometry.height / 2;
    const Pixel comb{2 * (kBar - kBackground), 0, kInterlacedDisplayCr};
    const Pixel black{0, 0, kInterlacedDisplayCr};
    EXPECT_EQ(display.at(c.bar_left, middle), comb);
    EXPECT_EQ(display.at(c.bar_left + kMotion - 1, middle), comb);
    EXPECT_EQ(display.at(c.bar_left + c.bar_width + kMotion - 1, middle), comb);
    EXPECT_EQ(display.at(c.bar_left + kMotion, middle), black);
    EXPECT_EQ(display.at(c.bar_left - 1, middle), black);
    EXPECT_EQ(display.at(c.bar_left, 0), black);
    EXPECT_EQ(display.at(c.bar_left, c.geometry.height - 1), black);
    EXPECT_EQ(display.at(c.geometry.width - 1, c.geometry.height - 1), black);
    for (int32_t x = c.geometry.width; x < c.geometry.stride; ++x) {
        EXPECT_EQ(display.at(x, middle), kPaddingPixel) << "padding at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BeyondTheInitialMap, LargeDisplay,
    ::testing::Values(DisplayCase{"Width860Stride861Rows580", {860, 580, 861}, 830, 20},
                      DisplayCase{"Hd1080", {1920, 1080, 1920}, 1500, 300}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace medianfilter::testing
