#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

struct DecodedPng {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    bool White(int x, int y) const { return At(x, y)[0] == 255 && At(x, y)[1] == 255 && At(x, y)[2] == 255; }
    bool Black(int x, int y) const { return At(x, y)[0] == 0 && At(x, y)[1] == 0 && At(x, y)[2] == 0; }
};

// The pictures stand below a strip that carries the labels.
struct Snapshot3 {
    DecodedPng png;
    int strip = 0;

    const uint8_t* PictureAt(int x, int y) const { return png.At(x, y + strip); }
};

DecodedPng ReadPng(const std::string& path) {
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return decoded;
    }
    image.format = PNG_FORMAT_RGB;
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    return decoded;
}

constexpr int kWidth = 64, kHeight = 48;
constexpr int kImpulseX = 10, kImpulseY = 10;

// Frame 0: flat with one impulse. Frame 1: combed rows in a block.
TestClip SnapshotClip() {
    TestClip clip(kWidth, kHeight, Format420());
    clip.AddFrame();
    FillLuma(clip, 0, 100);
    clip.SetLuma(0, kImpulseX, kImpulseY, 170);
    AddCombedBlockFrame(clip);
    return clip;
}

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(dir_.Path("in.y4m"), SnapshotClip().Bytes()); }

    ProgramRun Run(std::vector<std::string> options, const std::string& output = "out.y4m") {
        options.push_back(dir_.Path("in.y4m"));
        options.push_back(dir_.Path(output));
        return RunMedianFilter(options);
    }

    TempDir dir_;
};

Snapshot3 ReadSnapshot(const std::string& path) {
    Snapshot3 snapshot{ReadPng(path)};
    snapshot.strip = snapshot.png.height - kHeight;
    return snapshot;
}

TEST_F(Snapshot, ShowsTheFrameTheResultAndTheDisplaySideBySide) {
    const ProgramRun run =
        Run({"--snapshot", "0:" + dir_.Path("zero.png"), "--snapshot", "1:" + dir_.Path("one.png")});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;

    const Snapshot3 zero = ReadSnapshot(dir_.Path("zero.png"));
    ASSERT_TRUE(zero.png.ok);
    EXPECT_EQ(zero.png.width, 3 * kWidth);
    EXPECT_GT(zero.strip, 0);
    // Luma 100 on a grey ground shows as 98 on the screen, the impulse's 170 as 179.
    EXPECT_EQ(zero.PictureAt(kImpulseX, kImpulseY)[0], 179);
    EXPECT_EQ(zero.PictureAt(kImpulseX + 1, kImpulseY)[0], 98);
    EXPECT_EQ(zero.PictureAt(kWidth + kImpulseX, kImpulseY)[0], 98);  // removed in the result
    const uint8_t* display = zero.PictureAt(2 * kWidth + kImpulseX, kImpulseY);
    EXPECT_EQ(display[0], 0);  // a lone impulse is no comb, and the frame is not interlaced: all black
    EXPECT_EQ(display[1], 0);
    EXPECT_EQ(display[2], 0);

    const Snapshot3 one = ReadSnapshot(dir_.Path("one.png"));
    ASSERT_TRUE(one.png.ok);
    const uint8_t* ground = one.PictureAt(2 * kWidth + 2, 2);
    EXPECT_GT(ground[0], 150);  // judged interlaced: red cast
    EXPECT_EQ(ground[1], 0);
    const uint8_t* comb = one.PictureAt(2 * kWidth + 30, 20);
    EXPECT_GT(comb[1], 100);  // a comb shows bright on the dark red ground
    EXPECT_GT(comb[0], ground[0]);
}

// The labels are drawn in a 5 x 8 dot font from one dot in: "before" opens
// with the stem of a b (dots down its first column), "after" with an a
// (whose third row is .###.), "judgement" with a j (....#. on top), and the
// second line of the judgement panel starts with the i of "interlaced"
// (a dot in the middle of its first row, .##.. on its third) or the p of
// "progressive" (an empty first row, ####. on its third).
TEST_F(Snapshot, EachPanelIsLabelledAndTheJudgementPanelSaysWhatWasFound) {
    const ProgramRun run =
        Run({"--snapshot", "0:" + dir_.Path("zero.png"), "--snapshot", "1:" + dir_.Path("one.png")});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const int judgement = 2 * kWidth;
    for (const char* name : {"zero.png", "one.png"}) {
        const DecodedPng png = ReadPng(dir_.Path(name));
        ASSERT_TRUE(png.ok);
        EXPECT_TRUE(png.Black(0, 0)) << name;
        EXPECT_TRUE(png.White(1, 1) && png.White(1, 7)) << name << ": b of before";
        EXPECT_TRUE(png.Black(2, 1)) << name;
        EXPECT_TRUE(png.White(kWidth + 2, 3) && png.White(kWidth + 4, 3)) << name << ": a of after";
        EXPECT_TRUE(png.Black(kWidth + 1, 3)) << name;
        EXPECT_TRUE(png.White(judgement + 4, 1)) << name << ": j of judgement";
        EXPECT_TRUE(png.Black(judgement + 1, 1)) << name;
    }
    const DecodedPng progressive = ReadPng(dir_.Path("zero.png"));
    EXPECT_TRUE(progressive.Black(judgement + 3, 10));
    EXPECT_TRUE(progressive.White(judgement + 1, 12) && progressive.White(judgement + 4, 12));
    const DecodedPng interlaced = ReadPng(dir_.Path("one.png"));
    EXPECT_TRUE(interlaced.White(judgement + 3, 10));
    EXPECT_TRUE(interlaced.Black(judgement + 1, 12));
}

// 75% white: 8-bit luma 191 on a full-range stream, where it is a screen
// level itself; the same sample on video levels is stretched to 204.
TEST(SnapshotRange, FullRangeSamplesShowAsTheyAre) {
    struct Case {
        const char* tags;
        int expected;
    };
    for (const Case& c : {Case{"F25:1 Ip A1:1 XCOLORRANGE=FULL", 191}, Case{"F25:1 Ip A1:1", 204},
                          Case{"F25:1 Ip A1:1 XCOLORRANGE=LIMITED", 204}}) {
        TestClip clip(kWidth, kHeight, Format420(), c.tags);
        clip.AddFrame();
        FillLuma(clip, 0, 191);
        for (int plane = 1; plane <= 2; ++plane) {
            for (int cy = 0; cy < clip.chroma_height(); ++cy) {
                for (int cx = 0; cx < clip.chroma_width(); ++cx) {
                    clip.SetChroma(0, plane, cx, cy, 128);
                }
            }
        }
        TempDir dir;
        WriteFile(dir.Path("in.y4m"), clip.Bytes());
        const ProgramRun run =
            RunMedianFilter({"--snapshot", "0:" + dir.Path("s.png"), dir.Path("in.y4m"), dir.Path("out.y4m")});
        ASSERT_EQ(run.exit_code, 0) << run.standard_error;
        const Snapshot3 snapshot = ReadSnapshot(dir.Path("s.png"));
        ASSERT_TRUE(snapshot.png.ok);
        for (const int panel : {0, 1}) {
            const uint8_t* pixel = snapshot.PictureAt(panel * kWidth + 30, 30);
            EXPECT_EQ(pixel[0], c.expected) << c.tags;
            EXPECT_EQ(pixel[1], c.expected) << c.tags;
            EXPECT_EQ(pixel[2], c.expected) << c.tags;
        }
    }
}

TEST_F(Snapshot, LeavesTheOutputAsItIsWithout) {
    const ProgramRun with = Run({"--snapshot", "0:" + dir_.Path("zero.png"), "--use-neighbours"}, "with.y4m");
    ASSERT_EQ(with.exit_code, 0) << with.standard_error;
    const ProgramRun without = Run({"--use-neighbours"}, "without.y4m");
    ASSERT_EQ(without.exit_code, 0) << without.standard_error;
    EXPECT_TRUE(ReadFile(dir_.Path("with.y4m")) == ReadFile(dir_.Path("without.y4m")));
    EXPECT_FALSE(ReadFile(dir_.Path("with.y4m")) == SnapshotClip().Bytes()) << "the impulse should be gone";
}

TEST_F(Snapshot, OfAFrameBeyondTheEndOfAFileFailsBeforeAnythingIsWritten) {
    const ProgramRun run = Run({"--snapshot", "2:" + dir_.Path("two.png"), "--stats", dir_.Path("s.csv")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("no frame 2"), std::string::npos) << run.standard_error;
    for (const char* name : {"out.y4m", "two.png", "s.csv"}) {
        EXPECT_FALSE(std::filesystem::exists(dir_.Path(name))) << name;
    }
}

// A pipe's length shows only at its end: the output is whole, the snapshot
// file that never got its frame is not left behind, and one that was
// already there keeps what it held.
TEST_F(Snapshot, OfAFrameBeyondTheEndOfAPipeFailsAfterWritingTheOutput) {
    WriteFile(dir_.Path("kept.png"), "what was there");
    const ProgramRun run =
        RunMedianFilter({"--snapshot", "5:" + dir_.Path("five.png"), "--snapshot", "6:" + dir_.Path("kept.png"),
                         "-", dir_.Path("out.y4m")},
                        ProgramInput{SnapshotClip().Bytes(), std::nullopt});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("no frame 5"), std::string::npos) << run.standard_error;
    const ParsedStream out = ParseStream(ReadFile(dir_.Path("out.y4m")), SnapshotClip().frame_bytes());
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.frames.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("five.png")));
    EXPECT_EQ(ReadFile(dir_.Path("kept.png")), "what was there");
}

TEST_F(Snapshot, IntoAnUnwritablePlaceFailsBeforeTheFirstFrameNamingTheFile) {
    WriteFile(dir_.Path("out.y4m"), "an older output");
    const ProgramRun run = Run({"--snapshot", "1:" + dir_.Path("missing/one.png"), "--stats", dir_.Path("s.csv")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("cannot create snapshot"), std::string::npos) << run.standard_error;
    EXPECT_NE(run.standard_error.find("missing/one.png"), std::string::npos) << run.standard_error;
    EXPECT_EQ(ReadFile(dir_.Path("out.y4m")), "an older output");
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("s.csv")));
}

}  // namespace
}  // namespace medianfilter::host::testing
