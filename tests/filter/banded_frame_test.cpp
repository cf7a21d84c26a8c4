// Frames filtered band by band against the same frames filtered whole, at
// every level: the result, the report and the stream hint after each frame
// of a stream, with settings drawn at random (the levels beyond the
// sliders' ranges too) over content that the judgement finds progressive,
// interlaced and overturned, in bands from the smallest a host may use to
// bands taller than the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filter/banded_frame.h"
#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_sequence.h"
#include "filter/settings.h"
#include "tests/filter/kernel_levels.h"
#include "tests/filter/report_checks.h"

namespace medianfilter::testing {
namespace {

class OutputServices final : public FrameServices {
public:
    const Pixel* GetFrameImage(int32_t /*frame_number*/) override { return nullptr; }
    int32_t IsWritingOutput() override { return kWritingOutput; }
};

// The host's side of a banded frame: rows from a picture, results into
// another, with a check that the bands come in order and Decode hands out
// only rows of the frame.
class PictureRows final : public BandedFrameRows {
public:
    PictureRows(const std::vector<Pixel>& input, const FrameGeometry& geometry)
        : input_(input), geometry_(geometry), output_(input.size(), Pixel{-7, -7, -7}) {}

    void Decode(int32_t first, int32_t end, Pixel* rows) override {
        ASSERT_TRUE(first >= 0 && first < end && end <= geometry_.height) << first << ".." << end;
        std::copy_n(input_.data() + PixelIndex(geometry_, 0, first),
                    static_cast<size_t>(end - first) * geometry_.stride, rows);
    }
    void Take(int32_t first, int32_t end, const Pixel* decoded, const Pixel* result) override {
        ASSERT_EQ(first, taken_end_) << "bands out of order";
        ASSERT_TRUE(first < end && end <= geometry_.height);
        for (int32_t y = first; y < end; ++y) {
            for (int32_t x = 0; x < geometry_.width; ++x) {
                const int64_t band_at = PixelIndex(geometry_, x, y - first);
                ASSERT_EQ(decoded[band_at], input_[PixelIndex(geometry_, x, y)]) << "decoded at " << x << "," << y;
                output_[PixelIndex(geometry_, x, y)] = result[band_at];
            }
        }
        taken_end_ = end == geometry_.height ? 0 : end;
        sweeps_ += end == geometry_.height ? 1 : 0;
    }
    const std::vector<Pixel>& output() const { return output_; }
    // The times every band's result was taken.
    int32_t sweeps() const { return sweeps_; }

private:
    const std::vector<Pixel>& input_;
    FrameGeometry geometry_;
    std::vector<Pixel> output_;
    int32_t taken_end_ = 0;
    int32_t sweeps_ = 0;
};

enum class Content { kSpecks, kComb, kFieldComb };

// Specks on a ramp are progressive; rows alternating are interlaced; rows
// alternating in each field as well stay combed in the bob image, which
// overturns the judgement.
int16_t ContentLuma(Content content, std::mt19937& generator, int32_t x, int32_t y) {
    std::uniform_int_distribution<int32_t> noise(0, 60);
    const int32_t speck = std::uniform_int_distribution<int32_t>(0, 40)(generator) == 0 ? 1500 : 0;
    switch (content) {
        case Content::kSpecks: return static_cast<int16_t>(1000 + 4 * x + speck + noise(generator));
        case Content::kComb: return static_cast<int16_t>((y % 2 == 0 ? 800 : 2200) + speck + noise(generator));
        case Content::kFieldComb:
            return static_cast<int16_t>((y % 4 < 2 ? 800 : 2200) + speck + noise(generator));
    }
    return 0;
}

std::vector<Pixel> MakeFrame(const FrameGeometry& geometry, Content content, std::mt19937& generator) {
    std::vector<Pixel> pixels(static_cast<size_t>(geometry.stride) * geometry.height, Pixel{0x5a5a, 1, 2});
    std::uniform_int_distribution<int32_t> colour(-2048, 2048);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            pixels[PixelIndex(geometry, x, y)] = Pixel{ContentLuma(content, generator, x, y),
                                                       static_cast<int16_t>(colour(generator)),
                                                       static_cast<int16_t>(colour(generator))};
        }
    }
    return pixels;
}

FilterSettings RandomSettings(std::mt19937& generator) {
    FilterSettings settings = DefaultSettings();
    auto draw = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(generator); };
    settings.slider_values[kSliderThreshold] = draw(-5, 110);
    settings.slider_values[kSliderInterLevel] = draw(-3, 110);
    settings.slider_values[kSliderInterCount] = draw(0, 12);
    settings.slider_values[kSliderInterCount2] = draw(0, 3);
    settings.checkbox_values[kCheckInterlace] = draw(0, 5) == 0 ? kCheckboxOff : kCheckboxOn;
    settings.checkbox_values[kCheckTwoPass] = draw(0, 3) == 0 ? kCheckboxOff : kCheckboxOn;
    settings.checkbox_values[kCheckWindow3x3] = draw(0, 1) == 0 ? kCheckboxOff : kCheckboxOn;
    return settings;
}

struct Sizes {
    int32_t width;
    int32_t height;
};
constexpr Sizes kSizes[] = {{1, 1}, {3, 2}, {17, 5}, {40, 13}, {67, 37}, {131, 64}, {36, 71}};
constexpr int32_t kBandRows[] = {4, 8, 12, 64, 128};
constexpr int32_t kFramesPerStream = 7;
constexpr int32_t kStreamsPerCase = 4;

class BandedFrames : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
    }
};

// Each frame of a stream is judged by both instances; the outcomes seen
// must include every kind, and the banded frames' guesses of the pass's
// mode must come out right and wrong, or the content no longer tests what
// it should.
TEST_P(BandedFrames, GiveWhatTheWholeFrameGives) {
    std::mt19937 generator(7);
    bool seen_progressive = false, seen_kept = false, seen_overturned = false;
    bool seen_one_sweep = false, seen_two_sweeps = false;
    for (const Sizes& sizes : kSizes) {
        for (const int32_t band_rows : kBandRows) {
            for (int32_t stream = 0; stream < kStreamsPerCase; ++stream) {
                const FrameGeometry geometry{sizes.width, sizes.height, sizes.width + stream % 2};
                const FilterSettings settings = RandomSettings(generator);
                const PassModeChoice mode_choice =
                    stream == 3 ? PassModeChoice::kAlwaysField : PassModeChoice::kAsJudged;
                FilterState state{};
                ChooseKernels(state, GetParam());
                ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
                WorkBuffers whole_buffers{};
                WorkBuffers band_buffers{};
                ASSERT_TRUE(Ensure(whole_buffers, geometry));
                ASSERT_TRUE(Ensure(band_buffers, geometry));
                ASSERT_TRUE(FiltersInBands(state, band_buffers, settings.Live(), geometry));
                const size_t band_pixels = static_cast<size_t>(BandBufferRows(band_rows)) * geometry.stride;
                std::vector<Pixel> band_source(band_pixels), band_target(band_pixels);
                const BandBuffers bands{band_source.data(), band_target.data(), band_rows};
                for (int32_t frame_index = 0; frame_index < kFramesPerStream; ++frame_index) {
                    // Runs of one kind, then a change, so that the guesses
                    // are right and wrong in turn.
                    const auto content = static_cast<Content>((frame_index / 3 + stream) % 3);
                    const std::vector<Pixel> input = MakeFrame(geometry, content, generator);
                    SCOPED_TRACE(std::to_string(geometry.width) + "x" + std::to_string(geometry.height) +
                                 ", bands of " + std::to_string(band_rows) + ", stream " + std::to_string(stream) +
                                 ", frame " + std::to_string(frame_index));
                    std::vector<Pixel> current = input;
                    std::vector<Pixel> work(input.size(), Pixel{9, 9, 9});
                    FrameBuffers frame{current.data(), work.data(), geometry, frame_index, kFramesPerStream};
                    OutputServices services;
                    FrameReport whole_report{};
                    ProcessFrame(state, whole_buffers, settings.Live(), frame, services, &whole_report, mode_choice);
                    PictureRows rows(input, geometry);
                    FrameReport band_report{};
                    ProcessFrameInBands(state, band_buffers, bands, settings.Live(), geometry, rows, &band_report,
                                        mode_choice);
                    ExpectSameReport(whole_report, band_report);
                    seen_one_sweep = seen_one_sweep || rows.sweeps() == 1;
                    seen_two_sweeps = seen_two_sweeps || rows.sweeps() == 2;
                    EXPECT_TRUE(rows.sweeps() == 1 || rows.sweeps() == 2) << rows.sweeps() << " sweeps";
                    for (int32_t y = 0; y < geometry.height; ++y) {
                        for (int32_t x = 0; x < geometry.width; ++x) {
                            const int64_t at = PixelIndex(geometry, x, y);
                            ASSERT_EQ(rows.output()[at], frame.current_image[at]) << "at " << x << "," << y;
                        }
                    }
                    EXPECT_TRUE(band_buffers.stream_hint.last_outcome == whole_buffers.stream_hint.last_outcome &&
                                band_buffers.stream_hint.outcome_before == whole_buffers.stream_hint.outcome_before &&
                                band_buffers.stream_hint.key == whole_buffers.stream_hint.key);
                    seen_progressive = seen_progressive || (whole_report.judged && !whole_report.interlaced &&
                                                            !whole_report.bob_checked);
                    seen_kept = seen_kept || whole_report.interlaced;
                    seen_overturned = seen_overturned || (whole_report.bob_checked && !whole_report.interlaced);
                }
                Release(whole_buffers);
                Release(band_buffers);
            }
        }
    }
    EXPECT_TRUE(seen_progressive && seen_kept && seen_overturned);
    EXPECT_TRUE(seen_one_sweep && seen_two_sweeps);
}

TEST(BandedFramesChoice, TakeOnlyWhatGivesTheWholeFramesResult) {
    const FrameGeometry geometry{40, 20, 40};
    WorkBuffers buffers{};
    ASSERT_TRUE(Ensure(buffers, geometry));
    struct Case {
        const char* what;
        CheckboxIndex checkbox;
        int32_t checkbox_value;
        int32_t passes;
        FrameGeometry geometry;
        bool banded;
    };
    const Case cases[] = {
        {"defaults", kCheckInterlace, kCheckboxOn, 1, geometry, true},
        {"two passes", kCheckInterlace, kCheckboxOn, 2, geometry, false},
        {"the temporal gate", kCheckUseNeighbours, kCheckboxOn, 1, geometry, false},
        {"the judgement display", kCheckShowJudgement, kCheckboxOn, 1, geometry, false},
        {"overlapping rows", kCheckInterlace, kCheckboxOn, 1, FrameGeometry{40, 20, 39}, false},
        {"no pixels", kCheckInterlace, kCheckboxOn, 1, FrameGeometry{0, 20, 40}, false},
        {"a frame beyond the buffers", kCheckInterlace, kCheckboxOn, 1, FrameGeometry{40, 21, 40}, false},
    };
    for (const Case& c : cases) {
        FilterSettings settings = DefaultSettings();
        settings.checkbox_values[c.checkbox] = c.checkbox_value;
        settings.slider_values[kSliderPasses] = c.passes;
        FilterState state{};
        ChooseKernels(state, CpuLevel::kScalar);
        ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
        EXPECT_EQ(FiltersInBands(state, buffers, settings.Live(), c.geometry), c.banded) << c.what;
    }
    FilterState unchosen{};
    const FilterSettings defaults = DefaultSettings();
    EXPECT_FALSE(FiltersInBands(unchosen, buffers, defaults.Live(), geometry)) << "kernels not chosen";
    Release(buffers);
}

INSTANTIATE_TEST_SUITE_P(Levels, BandedFrames, ::testing::Values(CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
