/*
 * Runs JudgeInterlace on small synthetic frames with the scalar kernels and checks the counts, the
 * verdict, the display picture and which buffers were left alone. SetUp fills the comb map with
 * one sentinel and Judge fills a new work image with another, so a stray write shows as a changed
 * value. Tests edit the fixture's settings first, then call Judge and read report, work and
 * buffers. The bob image tests call BuildBobImage directly and pin its rounding and its last row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "filter/comb_detector.h"
#include "filter/interlace_judgement.h"
#include "tests/filter/comb_frames.h"

namespace medianfilter::testing {
namespace {

// Negative luma, which neither the frames of CombAndSpots nor averages of their rows can produce,
// so a written pixel cannot pass for an untouched one.
constexpr Pixel kWorkSentinel{-7, -8, -9};
constexpr int16_t kMapSentinel = 0x1111;
constexpr int16_t kCombEven = 200;
constexpr int16_t kCombOdd = 800;  // second differences of +-1200
constexpr int16_t kSpotField = 500;
// In the frame a spot gives second differences of +1000, -2000, +1000 on rows 3 to 5. In the bob
// image rows 3 and 5 become 1000, so row 4 drops to -1000, rows 3 and 5 to 0, and rows 2 and 6 get
// +500.
constexpr int16_t kSpot = 1500;
// Must be even: the bob image keeps even rows and replaces odd ones, so a spot on an odd row would
// vanish from it.
constexpr int32_t kSpotRow = 4;
constexpr FrameGeometry kBufferGeometry{64, 64, 64};

struct CountingServices final : FrameServices {
    int32_t writing_output_answer = 1;
    int32_t writing_output_calls = 0;
    int32_t frame_image_calls = 0;
    const Pixel* GetFrameImage(int32_t) override { return ++frame_image_calls, nullptr; }
    int32_t IsWritingOutput() override { return ++writing_output_calls, writing_output_answer; }
};

// `comb_columns` columns of a perfect comb, each counted at height - 6 rows
// by the first count and flat in the bob image, then `spot_columns` columns
// with one bright even-row spot, never counted by the first count and
// counted once each in the bob image.
TestImage CombAndSpots(int32_t comb_columns, int32_t spot_columns, int32_t height) {
    TestImage image = TestImage::FlatLuma(comb_columns + spot_columns + 1, height, kSpotField);
    for (int32_t x = 0; x < comb_columns; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            image.SetLuma(x, y, y % 2 == 0 ? kCombEven : kCombOdd);
        }
    }
    for (int32_t x = comb_columns; x < comb_columns + spot_columns; ++x) {
        image.SetLuma(x, kSpotRow, kSpot);
    }
    return image;
}

// Hides medianfilter::Judgement in this namespace, so the result type has to be written qualified.
// Derived parameters are computed once, from the default settings; a test's later edits reach
// JudgeInterlace only through the pointers in LiveSettings.
class Judgement : public ::testing::Test {
protected:
    void SetUp() override {
        ChooseKernels(state, CpuLevel::kScalar);
        ComputeDerivedParameters(state, sliders.data(), checkboxes.data());
        // The map must exist before the sentinel can be written to it. A failure here skips the
        // test body, but TearDown still runs.
        ASSERT_TRUE(Ensure(buffers, kBufferGeometry, CombMapNeed::kNeeded));
        std::fill_n(buffers.comb_map, buffers.comb_map_slots, Pixel{kMapSentinel, kMapSentinel, kMapSentinel});
    }
    void TearDown() override { Release(buffers); }

    // Copies the frame into current, so the caller's image remains as a reference for what must
    // not change. The work image and the report start afresh on each call, while buffers and the
    // call counts in services carry over.
    medianfilter::Judgement Judge(const TestImage& frame) {
        current.emplace(frame);
        work.emplace(frame.geometry().width, frame.geometry().height, frame.geometry().stride, kWorkSentinel);
        const FrameBuffers images{current->data(), work->data(), frame.geometry(), 0, 1};
        report = FrameReport{};
        EXPECT_TRUE(Ensure(buffers, frame.geometry()));
        return JudgeInterlace(state, buffers, LiveSettings{sliders.data(), checkboxes.data()}, images, services,
                              &report);
    }
    bool WorkUntouched() const {
        return DifferingPixels(*work, TestImage(work->geometry().width, work->geometry().height,
                                                work->geometry().stride, kWorkSentinel))
            .empty();
    }
    bool MapUntouched() const {
        return std::all_of(buffers.comb_map, buffers.comb_map + buffers.comb_map_slots,
                           [](const Pixel& p) { return p.y == kMapSentinel && p.cb == kMapSentinel; });
    }

    FilterState state{};
    WorkBuffers buffers{};
    std::array<int32_t, kSliderCount> sliders = DefaultSettings().slider_values;
    std::array<int32_t, kCheckboxCount> checkboxes = DefaultSettings().checkbox_values;
    CountingServices services;
    FrameReport report;
    std::optional<TestImage> current;
    std::optional<TestImage> work;
};

// inter_count and inter_count2 are slider values, not limits: at inter_count 2 a count of 20 is
// not enough and 21 is, and at inter_count2 1 the border lies between 170 and 171. name becomes
// part of the test name, so it must be unique and free of spaces.
struct LimitCase {
    const char* name;
    int32_t comb_columns;
    int32_t spot_columns;
    int32_t height;
    int32_t inter_count;
    int32_t inter_count2;
    int32_t two_pass;
    int32_t comb_count;
    bool bob_checked;
    int32_t bob_count;
    bool interlaced;
};

class JudgementLimits : public Judgement, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(JudgementLimits, CountsMustExceedTheirLimits) {
    const LimitCase& c = GetParam();
    sliders[kSliderInterCount] = c.inter_count;
    sliders[kSliderInterCount2] = c.inter_count2;
    checkboxes[kCheckTwoPass] = c.two_pass;
    // The first count comes to comb_columns * (height - 6): 4 columns at height 11 give 20, 3
    // columns at height 13 give 21.
    const TestImage frame = CombAndSpots(c.comb_columns, c.spot_columns, c.height);

    const medianfilter::Judgement judgement = Judge(frame);

    EXPECT_EQ(report.comb_count, c.comb_count);
    EXPECT_EQ(report.bob_checked, c.bob_checked);
    if (c.bob_checked) {
        EXPECT_EQ(report.bob_count, c.bob_count);
    } else {
        EXPECT_TRUE(WorkUntouched());
    }
    EXPECT_EQ(judgement.interlaced, c.interlaced);
    EXPECT_FALSE(judgement.show_judgement);
    // The host is asked once for a judged frame, even with the display off.
    EXPECT_EQ(services.writing_output_calls, 1);
    EXPECT_TRUE(MapUntouched());
    EXPECT_TRUE(DifferingPixels(*current, frame).empty());
}

// With two_pass 0 or 2 the second count does not run, so even 171 spots against a bob setting of 0
// leave the frame interlaced.
INSTANTIATE_TEST_SUITE_P(
    EqualityAndOneAbove, JudgementLimits,
    ::testing::Values(LimitCase{"FlatNeverInterlaced", 0, 0, 10, 0, 0, 1, 0, false, 0, false},
                      LimitCase{"CountEqualToLimit", 4, 0, 11, 2, 50, 1, 20, false, 0, false},
                      LimitCase{"CountOneAboveLimit", 3, 0, 13, 2, 50, 1, 21, true, 0, true},
                      LimitCase{"ZeroCountLimitOneComb", 1, 0, 7, 0, 50, 1, 1, true, 0, true},
                      LimitCase{"BobEqualToLimitStays", 1, 170, 10, 0, 1, 1, 4, true, 170, true},
                      LimitCase{"BobOneAboveLimitOverturns", 1, 171, 10, 0, 1, 1, 4, true, 171, false},
                      LimitCase{"ZeroBobLimitOneComb", 1, 1, 10, 0, 0, 1, 4, true, 1, false},
                      LimitCase{"TwoPassOffKeepsFirstCount", 1, 171, 10, 0, 0, 0, 4, false, 0, true},
                      LimitCase{"TwoPassNotExactlyOne", 1, 171, 10, 0, 0, 2, 4, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct DisplayCase {
    const char* name;
    int32_t spot_columns;
    int32_t writing_output_answer;
    bool shown;
    int16_t cr;
};

class JudgementDisplay : public Judgement, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(JudgementDisplay, ShowsTheFirstCountsCombsWhileNotWriting) {
    const DisplayCase& c = GetParam();
    checkboxes[kCheckShowJudgement] = kCheckboxOn;
    sliders[kSliderInterCount] = 0;
    sliders[kSliderInterCount2] = 0;
    services.writing_output_answer = c.writing_output_answer;
    // Two comb columns at height 10 give 2 * 4 = 8 combs, above the zero limit. One spot column
    // then gives a bob count of 1, also above zero, and overturns the verdict.
    const TestImage frame = CombAndSpots(2, c.spot_columns, 10);

    const medianfilter::Judgement judgement = Judge(frame);

    EXPECT_EQ(judgement.show_judgement, c.shown);
    EXPECT_EQ(judgement.interlaced, c.spot_columns == 0);
    EXPECT_EQ(services.writing_output_calls, 1);
    if (!c.shown) {
        EXPECT_TRUE(MapUntouched());
        return;
    }
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < frame.geometry().width; ++x) {
            // Combs show the size of their second difference, |800 + 800 - 2 * 200| = 1200, on the
            // rows the first count accepts. The spot column stays black, since the bob count is
            // not what is drawn.
            const bool comb = x < 2 && y >= 3 && y <= 6;
            const Pixel expected{static_cast<int16_t>(comb ? 1200 : 0), 0, c.cr};
            EXPECT_TRUE(work->at(x, y) == expected) << x << "," << y;
        }
    }
}

// An answer of 2 is treated like 0: of these values only 1 suppresses the display.
INSTANTIATE_TEST_SUITE_P(
    WritingOrNot, JudgementDisplay,
    ::testing::Values(DisplayCase{"WritingShowsNothing", 0, 1, false, 0},
                      DisplayCase{"PreviewInterlacedIsRed", 0, 0, true, kInterlacedDisplayCr},
                      DisplayCase{"AnswerTwoIsNotWriting", 0, 2, true, kInterlacedDisplayCr},
                      DisplayCase{"OverturnedShowsCombsWithoutRed", 1, 0, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture has non-zero luma and chroma, so black shows that none of it leaks into the display.
// The padding columns 6 and 7 must keep their value.
TEST_F(Judgement, FlatPictureDisplayIsBlack) {
    checkboxes[kCheckShowJudgement] = kCheckboxOn;
    services.writing_output_answer = 0;
    const medianfilter::Judgement judgement = Judge(TestImage(6, 9, 8, Pixel{900, 300, -300}));
    EXPECT_TRUE(judgement.show_judgement);
    EXPECT_FALSE(judgement.interlaced);
    EXPECT_TRUE(DifferingPixels(*work, TestImage(6, 9, 8, Pixel{0, 0, 0})).empty());
    for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 6; x < 8; ++x) {
            EXPECT_TRUE(work->at(x, y) == kPaddingPixel);
        }
    }
}

// Checkbox values 0 and 2 both mean off. The display is on and the host is not writing, so the
// interlace checkbox alone has to prevent the question and the drawing.
TEST_F(Judgement, InterlaceOffAsksNothingAndTouchesNothing) {
    for (const int32_t value : {0, 2}) {
        checkboxes[kCheckInterlace] = value;
        checkboxes[kCheckShowJudgement] = kCheckboxOn;
        services.writing_output_answer = 0;
        const medianfilter::Judgement judgement = Judge(CombAndSpots(4, 0, 10));
        EXPECT_FALSE(judgement.interlaced);
        EXPECT_FALSE(judgement.show_judgement);
        EXPECT_EQ(services.writing_output_calls, 0);
        EXPECT_TRUE(WorkUntouched());
        EXPECT_TRUE(MapUntouched());
    }
}

// The frame takes 862 * 580 = 499960 slots, far beyond the 64 x 64 geometry used in SetUp, so the
// map has to grow before the display can be drawn.
TEST_F(Judgement, DisplayOfAFrameBeyondTheMapGrowsItAndIsDrawn) {
    checkboxes[kCheckShowJudgement] = kCheckboxOn;
    services.writing_output_answer = 0;
    TestImage wide = TestImage::FlatLuma(861, 580, 100, 862);
    wide.TagColours();
    const medianfilter::Judgement judgement = Judge(wide);
    EXPECT_FALSE(judgement.comb_map_unavailable);
    EXPECT_TRUE(judgement.show_judgement);
    EXPECT_GE(buffers.comb_map_slots, CombMapSlots(wide.geometry()));
    EXPECT_TRUE(DifferingPixels(*work, TestImage(861, 580, 862, Pixel{0, 0, 0})).empty());
}

struct AverageCase {
    int16_t above;
    int16_t below;
    int16_t average;
};

// Each case fills one column, with its average read from row 1. -3 and -4 sum to -7 and must give
// -3, where an arithmetic shift would give -4; 32767 + 32767 = 65534 needs a sum wider than
// sixteen bits.
TEST(BobImage, AveragesTruncateTowardZeroAtFullWidth) {
    const std::vector<AverageCase> cases = {{3, 4, 3},           {-3, -4, -3},         {-1, 0, 0},
                                            {1, 0, 0},           {32767, 32767, 32767}, {-32768, -32768, -32768},
                                            {-32768, 32767, 0}, {4096, 0, 2048}};
    TestImage frame(static_cast<int32_t>(cases.size()), 3, Pixel{});
    for (size_t i = 0; i < cases.size(); ++i) {
        const int32_t x = static_cast<int32_t>(i);
        frame.at(x, 0) = Pixel{cases[i].above, cases[i].above, cases[i].above};
        frame.at(x, 2) = Pixel{cases[i].below, cases[i].below, cases[i].below};
    }
    TestImage work(frame.geometry().width, 3, kWorkSentinel);
    BuildBobImage(frame.geometry(), frame.data(), work.data());
    for (size_t i = 0; i < cases.size(); ++i) {
        const int16_t a = cases[i].average;
        EXPECT_TRUE(work.at(static_cast<int32_t>(i), 1) == (Pixel{a, a, a})) << cases[i].above << "," << cases[i].below;
    }
}

// At height 4 the last row is odd and has no row below to average with, so it repeats row 2. At
// height 5 the last row is even and is kept as it is.
TEST(BobImage, LastRowDependsOnTheParityOfTheHeight) {
    for (const int32_t height : {4, 5}) {
        TestImage frame(3, height, 5, Pixel{});
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                frame.at(x, y) = Pixel{static_cast<int16_t>(100 * y + x), static_cast<int16_t>(-10 * y),
                                       static_cast<int16_t>(y)};
            }
        }
        TestImage work(3, height, 5, kWorkSentinel);
        BuildBobImage(frame.geometry(), frame.data(), work.data());
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_TRUE(work.at(x, 0) == frame.at(x, 0));
            EXPECT_TRUE(work.at(x, 2) == frame.at(x, 2));
            EXPECT_EQ(work.at(x, 1).y, 100 + x);
            const Pixel& expected_last = height % 2 == 0 ? frame.at(x, height - 2) : frame.at(x, height - 1);
            EXPECT_TRUE(work.at(x, height - 1) == expected_last) << height;
            EXPECT_TRUE(work.at(3, height - 1) == kPaddingPixel);
        }
    }
}

TEST(BobImage, InterpolatedRowsWithOddSumsCountAtZeroLevel) {
    // Even rows 0, 1, 0, 1, 0: every interpolated row is 0 from an odd sum.
    TestImage frame = TestImage::FlatLuma(1, 9, 0);
    frame.SetLuma(0, 2, 1);
    frame.SetLuma(0, 6, 1);
    frame.SetLuma(0, 3, 900);  // odd rows of the frame play no part
    TestImage work(1, 9, kWorkSentinel);
    BuildBobImage(frame.geometry(), frame.data(), work.data());
    WorkBuffers buffers{};
    ASSERT_TRUE(Ensure(buffers, work.geometry()));
    // The bob rows 0, 0, 1, 0, 0, 0, 1, 0, 0 have second differences 1, -2, 1, 0, 1, -2, 1 on rows
    // 1 to 7: six exceed 0 in size, two exceed 1. Averages rounded up would turn the six into
    // five.
    EXPECT_EQ(CountCombsRaw(CombCountJob{work.data(), work.geometry(), 0, &buffers, nullptr}), 6);
    EXPECT_EQ(CountCombsRaw(CombCountJob{work.data(), work.geometry(), 1, &buffers, nullptr}), 2);
    Release(buffers);
}

}  // namespace
}  // namespace medianfilter::testing
