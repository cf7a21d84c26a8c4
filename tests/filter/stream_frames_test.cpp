// Streams of frames through one instance at every vector level against the
// scalar kernels frame by frame, each frame through a fresh instance. The
// stream's instance keeps how its last frames were judged and picks the
// work it does speculatively by them, so every order of progressive,
// kept-interlaced and overturned frames (every guess meeting every
// outcome), with counts at and one past both limits, must give the same
// buffers, exchange, report and host calls as frames filtered with no
// guess at all.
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

constexpr Pixel kWorkMarker{0x0bad, -0x0bad, 0x0f0f};

// Columns that comb from top to bottom (rows alternating 200 and 600) count
// on rows 3 to height - 4 in the first count, and nothing in the bob image,
// whose even rows there are flat. Spots of +1000 on even rows of a ramp,
// six rows apart, count once each in the bob image (the interpolated rows
// around a spot carry half of it), never in the first count, and are
// impulses for the passes in either mode. Odd-row impulses, which the bob
// image drops, give the passes more to do.
constexpr int16_t kCombLow = 200;
constexpr int16_t kCombHigh = 600;
constexpr int32_t kSpotLift = 1000;
constexpr int32_t kSpotRows[] = {2, 8, 14};
constexpr int32_t kOddImpulseOneIn = 6;
constexpr int32_t kCombColumnsProgressive = 10;
constexpr int32_t kCombColumnsInterlaced = 11;
// The bob limit is 170 times its slider: at a slider of 1, the kept frames
// hold exactly the limit's spots and the overturned ones one more.
constexpr int32_t kBobSlider = 1;
constexpr int32_t kSpotsKept = 170;
constexpr int32_t kSpotsOverturned = kSpotsKept + 1;
constexpr int32_t kSpotsProgressive = 40;
constexpr int32_t kCombLimitScale = 10;

// Comb columns at both edges (counted apart from the vector blocks), inside
// the blocks and in the last, overlapping block.
const std::vector<int32_t> kCombColumns = {0, 1, 9, 17, 18, 25, 37, 50, 60, 68, 69};

enum class Kind { kProgressive, kKept, kOverturned };

char KindLetter(Kind kind) {
    return kind == Kind::kProgressive ? 'P' : (kind == Kind::kKept ? 'K' : 'O');
}

bool IsComb(int32_t x, int32_t comb_columns) {
    for (int32_t i = 0; i < comb_columns; ++i) {
        if (kCombColumns[static_cast<size_t>(i)] == x) {
            return true;
        }
    }
    return false;
}

// The frames of a stream, painted for their kind. The spots fill the
// columns outside the combs from both edges inwards, so that the columns
// near the edges and in the last, overlapping block hold some.
void PaintFrame(PlacedImage& image, Kind kind, uint32_t seed) {
    const FrameGeometry& geometry = image.geometry();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    std::uniform_int_distribution<int32_t> impulse(0, kOddImpulseOneIn - 1);
    const int32_t comb_columns = kind == Kind::kProgressive ? kCombColumnsProgressive : kCombColumnsInterlaced;
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.stride; ++x) {
            int32_t luma = 1000 + 13 * x + 8 * y;
            if (IsComb(x, comb_columns)) {
                luma = y % 2 == 0 ? kCombLow : kCombHigh;
            } else if (y % 2 == 1 && y % 4 == 1 && impulse(random) == 0) {
                luma += 5000;
            }
            image.at(x, y) = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(any(random)),
                                   static_cast<int16_t>(any(random))};
        }
    }
    const int32_t spots = kind == Kind::kProgressive ? kSpotsProgressive
                                                      : (kind == Kind::kKept ? kSpotsKept : kSpotsOverturned);
    int32_t placed = 0;
    for (int32_t i = 0; i < geometry.width && placed < spots; ++i) {
        const int32_t x = i % 2 == 0 ? i / 2 : geometry.width - 1 - i / 2;
        if (IsComb(x, kCombColumnsInterlaced)) {
            continue;
        }
        for (const int32_t y : kSpotRows) {
            if (placed < spots && y < geometry.height - 1) {
                image.at(x, y).y = static_cast<int16_t>(image.at(x, y).y + kSpotLift);
                ++placed;
            }
        }
    }
}

struct FrameOutcome {
    std::vector<Pixel> current;
    std::vector<Pixel> work;
    bool exchanged = false;
    FrameReport report;
    std::vector<std::string> calls;
};

// The settings of one stream, or of one stretch of it.
struct StreamSettings {
    const char* name;
    int32_t comb_slider;  // the comb limit is ten times it
    int32_t two_pass;
    int32_t window_3x3;
    int32_t use_neighbours;
    int32_t show_judgement;
    int32_t writing_output;
    int32_t interlace;
    PassModeChoice mode_choice;
};

// Comb limits: the progressive frames' count at the limit, or the
// interlaced frames' one past it (both need rows 3 to 13 counted: a height
// of 17).
constexpr int32_t kCombCountPerColumn = 11;
constexpr int32_t kAtLimit = kCombColumnsProgressive * kCombCountPerColumn / kCombLimitScale;
constexpr int32_t kOnePastLimit = (kCombColumnsInterlaced * kCombCountPerColumn - 1) / kCombLimitScale;
static_assert(kCombColumnsInterlaced * kCombCountPerColumn == kOnePastLimit * kCombLimitScale + 1,
              "the interlaced frames count one past the limit");

const std::vector<StreamSettings> kStreamSettings = {
    {"cross, comb count at the limit", kAtLimit, kCheckboxOn, kCheckboxOff, kCheckboxOff, kCheckboxOff, 1,
     kCheckboxOn, PassModeChoice::kAsJudged},
    {"cross, comb count one past", kOnePastLimit, kCheckboxOn, kCheckboxOff, kCheckboxOff, kCheckboxOff, 1,
     kCheckboxOn, PassModeChoice::kAsJudged},
    {"3x3", kAtLimit, kCheckboxOn, kCheckboxOn, kCheckboxOff, kCheckboxOff, 1, kCheckboxOn,
     PassModeChoice::kAsJudged},
    {"cross gated", kOnePastLimit, kCheckboxOn, kCheckboxOff, kCheckboxOn, kCheckboxOff, 1, kCheckboxOn,
     PassModeChoice::kAsJudged},
    {"3x3 gated", kAtLimit, kCheckboxOn, kCheckboxOn, kCheckboxOn, kCheckboxOff, 1, kCheckboxOn,
     PassModeChoice::kAsJudged},
    {"display asked while writing", kAtLimit, kCheckboxOn, kCheckboxOff, kCheckboxOff, kCheckboxOn, 1, kCheckboxOn,
     PassModeChoice::kAsJudged},
    {"display shown", kAtLimit, kCheckboxOn, kCheckboxOff, kCheckboxOff, kCheckboxOn, 0, kCheckboxOn,
     PassModeChoice::kAsJudged},
    {"two-pass check off", kAtLimit, kCheckboxOff, kCheckboxOff, kCheckboxOff, kCheckboxOff, 1, kCheckboxOn,
     PassModeChoice::kAsJudged},
    {"always field", kAtLimit, kCheckboxOn, kCheckboxOff, kCheckboxOff, kCheckboxOff, 1, kCheckboxOn,
     PassModeChoice::kAlwaysField},
    {"interlace off", kAtLimit, kCheckboxOn, kCheckboxOff, kCheckboxOff, kCheckboxOff, 1, kCheckboxOff,
     PassModeChoice::kAsJudged},
};

FilterSettings SettingsFor(const StreamSettings& stream, int32_t passes) {
    FilterSettings settings = DefaultSettings();
    settings.slider_values[kSliderPasses] = passes;
    settings.slider_values[kSliderInterCount] = stream.comb_slider;
    settings.slider_values[kSliderInterCount2] = kBobSlider;
    settings.checkbox_values[kCheckTwoPass] = stream.two_pass;
    settings.checkbox_values[kCheckWindow3x3] = stream.window_3x3;
    settings.checkbox_values[kCheckUseNeighbours] = stream.use_neighbours;
    settings.checkbox_values[kCheckShowJudgement] = stream.show_judgement;
    settings.checkbox_values[kCheckInterlace] = stream.interlace;
    return settings;
}

// One filter instance, kept from frame to frame as a host keeps it.
class StreamInstance {
public:
    explicit StreamInstance(const KernelTable& kernels) { state_.kernels = kernels; }
    ~StreamInstance() { Release(buffers_); }
    StreamInstance(const StreamInstance&) = delete;
    StreamInstance& operator=(const StreamInstance&) = delete;

    // Settings take effect as the host's update callback would make them.
    FrameOutcome Filter(const FilterSettings& settings, const StreamSettings& stream,
                        const std::vector<std::unique_ptr<PlacedImage>>& clip, int32_t frame_index) {
        ComputeDerivedParameters(state_, settings.slider_values.data(), settings.checkbox_values.data());
        const FrameGeometry& geometry = clip[0]->geometry();
        PlacedImage current(geometry, Placement::kOffset2);
        PlacedImage work(geometry, Placement::kFlush);
        const std::vector<Pixel> frame = clip[static_cast<size_t>(frame_index)]->Contents();
        std::copy(frame.begin(), frame.end(), current.data());
        work.Fill(kWorkMarker);
        FrameBuffers buffers{current.data(), work.data(), geometry, frame_index, static_cast<int32_t>(clip.size())};
        LoggingServices services(clip, stream.writing_output);
        FrameOutcome outcome;
        ProcessFrame(state_, buffers_, settings.Live(), buffers, services, &outcome.report, stream.mode_choice);
        outcome.exchanged = buffers.current_image == work.data();
        outcome.current = current.Contents();
        outcome.work = work.Contents();
        outcome.calls = services.log;
        return outcome;
    }

private:
    FilterState state_{};
    WorkBuffers buffers_{};
};

std::string Difference(const FrameOutcome& expected, const FrameOutcome& actual, const FrameGeometry& geometry) {
    const FrameReport& e = expected.report;
    const FrameReport& a = actual.report;
    if (a.judged != e.judged || a.comb_count != e.comb_count || a.bob_checked != e.bob_checked ||
        a.bob_count != e.bob_count || a.interlaced != e.interlaced || a.field_mode != e.field_mode ||
        a.display_shown != e.display_shown || a.passed_through != e.passed_through || a.passes_run != e.passes_run) {
        return "report: count " + std::to_string(a.comb_count) + " (" + std::to_string(e.comb_count) + "), bob " +
               std::to_string(a.bob_count) + " (" + std::to_string(e.bob_count) + "), passes " +
               std::to_string(a.passes_run) + " (" + std::to_string(e.passes_run) + ")";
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

// Every ordered pair of kinds once, each kind first after the start (when
// the instance expects a progressive frame): P P K K O O P O K P.
const std::vector<Kind> kEveryChange = {Kind::kProgressive, Kind::kProgressive, Kind::kKept,       Kind::kKept,
                                        Kind::kOverturned,  Kind::kOverturned,  Kind::kProgressive, Kind::kOverturned,
                                        Kind::kKept,        Kind::kProgressive};
// Two frames of a kind, which settle the guess on it, then each kind: every
// guess meets every outcome.
std::vector<Kind> EverySettledChange() {
    std::vector<Kind> kinds;
    for (const Kind settled : {Kind::kProgressive, Kind::kKept, Kind::kOverturned}) {
        for (const Kind next : {Kind::kProgressive, Kind::kKept, Kind::kOverturned}) {
            kinds.insert(kinds.end(), {settled, settled, next});
        }
    }
    return kinds;
}
const std::vector<Kind> kEverySettledChange = EverySettledChange();
// The same kinds starting with the other two, so that the first frame of a
// fresh instance meets each.
const std::vector<Kind> kStartKept = {Kind::kKept, Kind::kOverturned, Kind::kKept, Kind::kProgressive};
const std::vector<Kind> kStartOverturned = {Kind::kOverturned, Kind::kKept, Kind::kOverturned, Kind::kProgressive};

std::string KindsName(const std::vector<Kind>& kinds) {
    std::string name;
    for (const Kind kind : kinds) {
        name += KindLetter(kind);
    }
    return name;
}

std::vector<std::unique_ptr<PlacedImage>> PaintStream(const FrameGeometry& geometry, const std::vector<Kind>& kinds,
                                                      uint32_t seed) {
    std::vector<std::unique_ptr<PlacedImage>> clip;
    for (size_t i = 0; i < kinds.size(); ++i) {
        clip.push_back(std::make_unique<PlacedImage>(geometry, kPlacements[i % kPlacements.size()]));
        PaintFrame(*clip.back(), kinds[i], seed + static_cast<uint32_t>(i));
    }
    return clip;
}

// Whether the scalar run judged a frame as its kind says, with the settings
// that let it.
bool JudgedAsBuilt(const FrameReport& report, Kind kind, const StreamSettings& stream) {
    if (stream.interlace != kCheckboxOn) {
        return !report.judged;
    }
    const bool counted_interlaced = kind != Kind::kProgressive;
    if (stream.two_pass != kCheckboxOn) {
        return report.interlaced == counted_interlaced && !report.bob_checked;
    }
    switch (kind) {
        case Kind::kProgressive: return !report.interlaced && !report.bob_checked;
        case Kind::kKept: return report.interlaced && report.bob_checked;
        case Kind::kOverturned: return !report.interlaced && report.bob_checked;
    }
    return false;
}

class StreamAtLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        level_ = SelectKernels(GetParam());
        ASSERT_EQ(level_.level, GetParam());
        ASSERT_NE(level_.bob_and_pass[kCrossWindow][kFieldRows][kNoGate], nullptr);
        ASSERT_NE(level_.count_and_pass[kCrossWindow][kNoGate], nullptr);
    }

    // Runs one stream through a scalar and a level instance; `settings_at`
    // gives each frame's settings. Returns false after reporting the first
    // difference.
    template <class SettingsAt>
    bool StreamsAgree(const std::vector<std::unique_ptr<PlacedImage>>& clip, const std::vector<Kind>& kinds,
                      SettingsAt&& settings_at, const std::string& what) {
        StreamInstance actual_instance(level_);
        const FrameGeometry& geometry = clip[0]->geometry();
        for (size_t i = 0; i < kinds.size(); ++i) {
            const auto [stream, passes] = settings_at(i);
            const FilterSettings settings = SettingsFor(*stream, passes);
            const int32_t index = static_cast<int32_t>(i);
            // A fresh instance has no guess: each frame of the reference
            // is filtered as if it were the first.
            const FrameOutcome expected = StreamInstance(reference_).Filter(settings, *stream, clip, index);
            const FrameOutcome actual = actual_instance.Filter(settings, *stream, clip, index);
            const std::string frame = what + ", frame " + std::to_string(i) + " (" + KindLetter(kinds[i]) + "), " +
                                      stream->name + ", " + std::to_string(passes) + " passes";
            const bool display = stream->show_judgement == kCheckboxOn && stream->writing_output != 1;
            if (!display) {
                EXPECT_TRUE(JudgedAsBuilt(expected.report, kinds[i], *stream))
                    << frame << ": count " << expected.report.comb_count << ", bob " << expected.report.bob_count;
            }
            if (const std::string difference = Difference(expected, actual, geometry); !difference.empty()) {
                ADD_FAILURE() << CpuLevelName(GetParam()) << ", " << frame << ": " << difference;
                return false;
            }
        }
        return true;
    }

    KernelTable reference_ = ScalarKernels();
    KernelTable level_{};
};

struct FrameSettings {
    const StreamSettings* stream;
    int32_t passes;
};

TEST_P(StreamAtLevel, EveryOrderOfFramesMatchesTheScalarKernels) {
    const FrameGeometry geometry{70, 17, 73};
    int32_t failures = 0;
    uint32_t seed = 1;
    for (const std::vector<Kind>* kinds : {&kEverySettledChange, &kEveryChange, &kStartKept, &kStartOverturned}) {
        const auto clip = PaintStream(geometry, *kinds, seed += 100);
        for (const StreamSettings& stream : kStreamSettings) {
            for (const int32_t passes : {0, 1, 5}) {
                const bool agree = StreamsAgree(
                    clip, *kinds, [&](size_t) { return FrameSettings{&stream, passes}; }, KindsName(*kinds));
                if (!agree && ++failures >= 5) {
                    return;
                }
            }
        }
    }
}

// Settings that change within the stream, between frames of every kind: the
// limits (so that the last frame's outcome no longer says anything), the
// window and gate (so that the pass offered is another kernel), the pass
// count, the display, interlace off and on again.
TEST_P(StreamAtLevel, SettingsChangedBetweenFramesMatchTheScalarKernels) {
    const FrameGeometry geometry{70, 17, 73};
    const auto clip = PaintStream(geometry, kEveryChange, 500);
    const std::vector<FrameSettings> schedules[] = {
        {{&kStreamSettings[0], 1}, {&kStreamSettings[1], 1}, {&kStreamSettings[2], 1}, {&kStreamSettings[3], 5},
         {&kStreamSettings[4], 1}, {&kStreamSettings[0], 1}, {&kStreamSettings[6], 1}, {&kStreamSettings[9], 1},
         {&kStreamSettings[1], 1}, {&kStreamSettings[8], 5}},
        {{&kStreamSettings[3], 5}, {&kStreamSettings[0], 0}, {&kStreamSettings[7], 1}, {&kStreamSettings[0], 1},
         {&kStreamSettings[2], 1}, {&kStreamSettings[5], 1}, {&kStreamSettings[1], 1}, {&kStreamSettings[8], 1},
         {&kStreamSettings[0], 1}, {&kStreamSettings[4], 5}},
    };
    for (const std::vector<FrameSettings>& schedule : schedules) {
        EXPECT_TRUE(StreamsAgree(
            clip, kEveryChange, [&](size_t i) { return schedule[i]; }, "changing settings"));
    }
}

// A change of frame size within the stream: an instance that kept a
// frame's outcome must not carry it to frames of another geometry wrongly.
TEST_P(StreamAtLevel, GeometryChangedBetweenFramesMatchesTheScalarKernels) {
    const std::vector<Kind> kinds = {Kind::kKept, Kind::kKept, Kind::kOverturned, Kind::kKept};
    const std::vector<FrameGeometry> geometries = {{70, 17, 73}, {70, 17, 70}, {70, 17, 73}, {70, 17, 76}};
    StreamInstance actual_instance(level_);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const auto clip = PaintStream(geometries[i], kinds, 900);
        const FilterSettings settings = SettingsFor(kStreamSettings[0], 1);
        const FrameOutcome expected =
            StreamInstance(reference_).Filter(settings, kStreamSettings[0], clip, static_cast<int32_t>(i));
        const FrameOutcome actual = actual_instance.Filter(settings, kStreamSettings[0], clip, static_cast<int32_t>(i));
        EXPECT_TRUE(JudgedAsBuilt(expected.report, kinds[i], kStreamSettings[0])) << "frame " << i;
        EXPECT_EQ(Difference(expected, actual, geometries[i]), "") << "frame " << i;
    }
}

// The counts sit where the kinds say, or "at the limit" would be a name
// only: the comb counts against both limits, the bob counts at the bob
// limit and one past it.
TEST_P(StreamAtLevel, CountsSitWhereTheKindsSay) {
    const FrameGeometry geometry{70, 17, 73};
    const auto clip = PaintStream(geometry, kEveryChange, 42);
    StreamInstance instance(level_);
    constexpr int32_t kBobLimit = 170 * kBobSlider;
    for (size_t i = 0; i < kEveryChange.size(); ++i) {
        const FrameOutcome outcome =
            instance.Filter(SettingsFor(kStreamSettings[0], 1), kStreamSettings[0], clip, static_cast<int32_t>(i));
        switch (kEveryChange[i]) {
            case Kind::kProgressive:
                EXPECT_EQ(outcome.report.comb_count, kAtLimit * kCombLimitScale) << i;
                break;
            case Kind::kKept:
                EXPECT_EQ(outcome.report.comb_count, kOnePastLimit * kCombLimitScale + 1) << i;
                EXPECT_EQ(outcome.report.bob_count, kBobLimit) << i;
                break;
            case Kind::kOverturned:
                EXPECT_EQ(outcome.report.bob_count, kBobLimit + 1) << i;
                break;
        }
    }
}

// The fused kernels of the cross window without the gate, wrapped so that
// their calls are counted: the table holds plain function pointers, so the
// wrappers reach the level's kernels and the tally through these.
struct FusedTally {
    KernelTable level;
    int32_t count_and_pass = 0;
    int32_t bob_and_field_pass = 0;
    int32_t bob_and_progressive_pass = 0;
};
FusedTally* g_tally = nullptr;

CountAndPassResult TalliedCountAndPass(const CountAndPassJob& job) {
    ++g_tally->count_and_pass;
    return g_tally->level.count_and_pass[kCrossWindow][kNoGate](job);
}

BobAndPassResult TalliedBobAndFieldPass(const BobAndPassJob& job) {
    ++g_tally->bob_and_field_pass;
    return g_tally->level.bob_and_pass[kCrossWindow][kFieldRows][kNoGate](job);
}

BobAndPassResult TalliedBobAndProgressivePass(const BobAndPassJob& job) {
    ++g_tally->bob_and_progressive_pass;
    return g_tally->level.bob_and_pass[kCrossWindow][kAdjacentRows][kNoGate](job);
}

// The guess picks the work: after a progressive frame, and after settings
// that make the last outcome say nothing, the first count runs the
// progressive pass; after a kept frame the count runs alone and the
// two-pass check runs the field pass; after an overturned one the check
// runs the progressive pass. Checked on the calls, since the results are
// the same either way.
TEST_P(StreamAtLevel, TheLastOutcomePicksTheSpeculativePass) {
    FusedTally tally{level_};
    g_tally = &tally;
    KernelTable tallied = level_;
    tallied.count_and_pass[kCrossWindow][kNoGate] = TalliedCountAndPass;
    tallied.bob_and_pass[kCrossWindow][kFieldRows][kNoGate] = TalliedBobAndFieldPass;
    tallied.bob_and_pass[kCrossWindow][kAdjacentRows][kNoGate] = TalliedBobAndProgressivePass;
    const std::vector<Kind> kinds = {Kind::kKept,       Kind::kKept,       Kind::kKept, Kind::kOverturned,
                                     Kind::kOverturned, Kind::kOverturned, Kind::kProgressive, Kind::kKept,
                                     Kind::kKept,       Kind::kKept};
    // From frame 7 on another bob limit: kept frames still, but the guess
    // from the frames before no longer holds.
    const StreamSettings& stream = kStreamSettings[1];
    struct Expected {
        int32_t count_and_pass;
        int32_t bob_and_field_pass;
        int32_t bob_and_progressive_pass;
    };
    // A guess needs two frames that came out the same. A progressive frame
    // after overturned ones is not bob-checked: no fused kernel runs at all.
    const std::vector<Expected> expected = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0},
                                            {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const auto clip = PaintStream(FrameGeometry{70, 17, 73}, kinds, 77);
    StreamInstance instance(tallied);
    for (size_t i = 0; i < kinds.size(); ++i) {
        FilterSettings settings = SettingsFor(kStreamSettings[1], 1);
        if (i >= 7) {
            settings.slider_values[kSliderInterCount2] = kBobSlider + 1;
        }
        tally.count_and_pass = 0;
        tally.bob_and_field_pass = 0;
        tally.bob_and_progressive_pass = 0;
        const FrameOutcome outcome = instance.Filter(settings, stream, clip, static_cast<int32_t>(i));
        EXPECT_EQ(tally.count_and_pass, expected[i].count_and_pass) << "frame " << i;
        EXPECT_EQ(tally.bob_and_field_pass, expected[i].bob_and_field_pass) << "frame " << i;
        EXPECT_EQ(tally.bob_and_progressive_pass, expected[i].bob_and_progressive_pass) << "frame " << i;
        EXPECT_EQ(outcome.report.passes_run, 1) << "frame " << i;
    }
    g_tally = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Levels, StreamAtLevel, ::testing::ValuesIn(kVectorLevels),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
