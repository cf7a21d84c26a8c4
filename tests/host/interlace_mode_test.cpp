// --interlace on a woven frame and a progressive one: which way each frame
// is filtered, what the statistics say and what the header decides.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

constexpr int kWidth = 64, kHeight = 48;
// The speck covers rows 20 and 21, one row of each field. Taken whole it is two rows tall, but
// split into fields it is a single row in each, so its fate in the output tells which way frame 1
// was filtered.
constexpr int kSpeckX = 12, kSpeckY = 20;
constexpr uint32_t kGround = 100, kSpeck = 170;
constexpr int kWovenFrame = 0, kProgressiveFrame = 1;

// Frame 0 is woven (a combed block), frame 1 progressive with a speck two
// rows tall: a progressive pass keeps it, a pass by field removes it.
TestClip WovenThenProgressive(const std::string& tags) {
    TestClip clip(kWidth, kHeight, Format420(), tags);
    // The combed block must be added first, because frames are numbered in the order they are
    // added and kWovenFrame is 0.
    AddCombedBlockFrame(clip);
    clip.AddFrame();
    FillLuma(clip, kProgressiveFrame, kGround);
    clip.SetLuma(kProgressiveFrame, kSpeckX, kSpeckY, Level(clip, kSpeck));
    clip.SetLuma(kProgressiveFrame, kSpeckX, kSpeckY + 1, Level(clip, kSpeck));
    return clip;
}

// What one row of the statistics says about a frame. The judgement and the filtering are kept
// apart because they can differ: under always, a frame judged progressive is still filtered by
// field.
struct FrameWay {
    bool judged;
    bool interlaced;
    bool field_mode;
};

// Everything a test needs after the temporary directory of the run is gone. speck_removed also
// stays false when the output cannot be parsed or does not hold two frames.
struct ModeRun {
    int exit_code;
    std::string standard_error;
    std::vector<FrameWay> frames;
    bool speck_removed;
};

// Columns of the statistics: frame, comb_count, ..., interlaced (3), ...,
// field_mode (last).
std::vector<FrameWay> ReadWays(const std::string& csv) {
    std::istringstream lines(csv);
    std::string line;
    // The first line holds the column names and is dropped, so that ways[0] belongs to frame 0.
    std::getline(lines, line);
    std::vector<FrameWay> ways;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) {
            cells.push_back(cell);
        }
        // An empty comb_count means that the frame was not judged. The row needs at least four
        // cells, as cells[3] is read without a check of the length.
        ways.push_back(FrameWay{!cells[1].empty(), cells[3] == "1", cells.back() == "1"});
    }
    return ways;
}

// Takes the options by value because the file paths are appended to them. The exit code is
// returned rather than asserted, so each caller decides what to expect of it.
ModeRun RunMode(const std::string& tags, std::vector<std::string> options) {
    const TestClip clip = WovenThenProgressive(tags);
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    // The two streams are positional, input before output, and follow the options under test.
    options.insert(options.end(), {"--stats", dir.Path("s.csv"), dir.Path("in.y4m"), dir.Path("out.y4m")});
    const ProgramRun run = RunMedianFilter(options);
    ModeRun result{run.exit_code, run.standard_error, ReadWays(ReadFile(dir.Path("s.csv"))), false};
    const ParsedStream out = ParseStream(ReadFile(dir.Path("out.y4m")), clip.frame_bytes());
    // Both frames must be there before index 1 is read.
    if (out.ok && out.frames.size() == 2) {
        // The copy of the input clip serves only as a reader of the output: once the samples of
        // the progressive frame are replaced, Luma finds the filtered pixels by coordinate.
        TestClip output = clip;
        output.SetFrameSamples(kProgressiveFrame, out.frames[kProgressiveFrame]);
        // Both rows must be back at the ground level; a speck that lost only one row does not
        // count as removed.
        result.speck_removed = output.Luma(kProgressiveFrame, kSpeckX, kSpeckY) == Level(clip, kGround) &&
                               output.Luma(kProgressiveFrame, kSpeckX, kSpeckY + 1) == Level(clip, kGround);
    }
    return result;
}

// One mode and header tag with the way each of the two frames should go.
struct ModeCase {
    const char* name;
    const char* tags;
    std::vector<std::string> options;
    FrameWay woven;
    FrameWay progressive;
    bool note;  // the header could not decide
};

// GoogleTest finds this by argument lookup and prints the name of the case instead of its raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr FrameWay kJudgedByField{true, true, true};
constexpr FrameWay kJudgedProgressive{true, false, false};
// Judged progressive and yet filtered by field, which is what always, or a header that declares
// one field order, does to frame 1.
constexpr FrameWay kForcedByField{true, false, true};
constexpr FrameWay kNotJudged{false, false, false};

// The tags of the detect, always and never cases mostly contradict the mode, which shows that only
// header listens to them. Under header, It and Ib act like always and Ip like never, while Im, I?
// and a missing tag fall back to detection and print the note.
std::vector<ModeCase> ModeCases() {
    return {
        {"DetectByDefault", "F25:1 It", {}, kJudgedByField, kJudgedProgressive, false},
        {"Detect", "F25:1 Ip", {"--interlace", "detect"}, kJudgedByField, kJudgedProgressive, false},
        {"Always", "F25:1 Ip", {"--interlace", "always"}, kJudgedByField, kForcedByField, false},
        {"Never", "F25:1 It", {"--interlace", "never"}, kNotJudged, kNotJudged, false},
        {"NoInterlaceIsNever", "F25:1 It", {"--no-interlace"}, kNotJudged, kNotJudged, false},
        {"HeaderTopFieldFirst", "F25:1 It", {"--interlace", "header"}, kJudgedByField, kForcedByField, false},
        {"HeaderBottomFieldFirst", "F25:1 Ib", {"--interlace", "header"}, kJudgedByField, kForcedByField, false},
        {"HeaderProgressive", "F25:1 Ip", {"--interlace", "header"}, kNotJudged, kNotJudged, false},
        {"HeaderMixed", "F25:1 Im", {"--interlace", "header"}, kJudgedByField, kJudgedProgressive, true},
        {"HeaderUnknown", "F25:1 I?", {"--interlace", "header"}, kJudgedByField, kJudgedProgressive, true},
        {"HeaderSilent", "F25:1", {"--interlace", "header"}, kJudgedByField, kJudgedProgressive, true},
    };
}

class InterlaceMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(InterlaceMode, FiltersEachFrameTheWayTheModeSaysAndTheStatisticsTellIt) {
    const ModeCase& c = GetParam();
    const ModeRun run = RunMode(c.tags, c.options);
    // Stops here on a failed run, whose statistics may lack the rows that are indexed below.
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    ASSERT_EQ(run.frames.size(), 2u);
    for (const auto& [frame, expected] :
         {std::pair{kWovenFrame, c.woven}, std::pair{kProgressiveFrame, c.progressive}}) {
        const FrameWay& way = run.frames[static_cast<std::size_t>(frame)];
        EXPECT_EQ(way.judged, expected.judged) << "frame " << frame;
        EXPECT_EQ(way.interlaced, expected.interlaced) << "frame " << frame;
        EXPECT_EQ(way.field_mode, expected.field_mode) << "frame " << frame;
    }
    // Holds the statistics against the pixels: the speck must be gone exactly when frame 1 is
    // expected to be filtered by field.
    EXPECT_EQ(run.speck_removed, c.progressive.field_mode);
    // Checked in both directions, so a note in a case that the header or the mode decides fails as
    // well.
    EXPECT_EQ(run.standard_error.find("note:") != std::string::npos, c.note) << run.standard_error;
}

INSTANTIATE_TEST_SUITE_P(Each, InterlaceMode, ::testing::ValuesIn(ModeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterlaceModes, TheHeaderNoteNamesTheTagAndQuietHushesIt) {
    const ModeRun mixed = RunMode("F25:1 Im", {"--interlace", "header"});
    EXPECT_NE(mixed.standard_error.find("Im"), std::string::npos) << mixed.standard_error;
    // The same undecided header with -q must leave standard error wholly empty and still succeed.
    const ModeRun quiet = RunMode("F25:1 Im", {"--interlace", "header", "-q"});
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_TRUE(quiet.standard_error.empty()) << quiet.standard_error;
}

// The display under always shows the judgement the frame would have had:
// without the red cast on the progressive frame.
TEST(InterlaceModes, AlwaysLeavesTheDisplayToTheJudgement) {
    const TestClip clip = WovenThenProgressive("F25:1 Ip");
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    const ProgramRun run = RunMedianFilter(
        {"-q", "--interlace", "always", "--show-judgement", dir.Path("in.y4m"), dir.Path("out.y4m")});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const ParsedStream out = ParseStream(ReadFile(dir.Path("out.y4m")), clip.frame_bytes());
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.frames.size(), 2u);
    TestClip shown = clip;
    // Both frames are replaced by the output, so no sample compared below comes from the input.
    shown.SetFrameSamples(kWovenFrame, out.frames[kWovenFrame]);
    shown.SetFrameSamples(kProgressiveFrame, out.frames[kProgressiveFrame]);
    // 128 is neutral chroma at 8 bits. The woven frame must rise well above it, while the
    // progressive frame must stay exactly there although always filters it by field.
    EXPECT_GT(shown.Chroma(kWovenFrame, 2, 1, 1), Level(clip, 200));        // red cast
    EXPECT_EQ(shown.Chroma(kProgressiveFrame, 2, 1, 1), Level(clip, 128));  // none
}

}  // namespace
}  // namespace medianfilter::host::testing
