#include <png.h>

#include <gtest/gtest.h>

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

TEST_F(Snapshot, ShowsTheFrameTheResultAndTheDisplaySideBySide) {
    const ProgramRun run =
        Run({"--snapshot", "0:" + dir_.Path("zero.png"), "--snapshot", "1:" + dir_.Path("one.png")});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;

    const DecodedPng zero = ReadPng(dir_.Path("zero.png"));
    ASSERT_TRUE(zero.ok);
    EXPECT_EQ(zero.width, 3 * kWidth);
    EXPECT_EQ(zero.height, kHeight);
    // Luma 100 on a grey ground shows as 98 on the screen, the impulse's 170 as 179.
    EXPECT_EQ(zero.At(kImpulseX, kImpulseY)[0], 179);
    EXPECT_EQ(zero.At(kImpulseX + 1, kImpulseY)[0], 98);
    EXPECT_EQ(zero.At(kWidth + kImpulseX, kImpulseY)[0], 98);  // removed in the result
    const uint8_t* display = zero.At(2 * kWidth + kImpulseX, kImpulseY);
    EXPECT_EQ(display[0], 0);  // a lone impulse is no comb, and the frame is not interlaced: all black
    EXPECT_EQ(display[1], 0);
    EXPECT_EQ(display[2], 0);

    const DecodedPng one = ReadPng(dir_.Path("one.png"));
    ASSERT_TRUE(one.ok);
    const uint8_t* ground = one.At(2 * kWidth + 2, 2);
    EXPECT_GT(ground[0], 150);  // judged interlaced: red cast
    EXPECT_EQ(ground[1], 0);
    const uint8_t* comb = one.At(2 * kWidth + 30, 20);
    EXPECT_GT(comb[1], 100);  // a comb shows bright on the dark red ground
    EXPECT_GT(comb[0], ground[0]);
}

TEST_F(Snapshot, LeavesTheOutputAsItIsWithout) {
    const ProgramRun with = Run({"--snapshot", "0:" + dir_.Path("zero.png"), "--use-neighbours"}, "with.y4m");
    ASSERT_EQ(with.exit_code, 0) << with.standard_error;
    const ProgramRun without = Run({"--use-neighbours"}, "without.y4m");
    ASSERT_EQ(without.exit_code, 0) << without.standard_error;
    EXPECT_TRUE(ReadFile(dir_.Path("with.y4m")) == ReadFile(dir_.Path("without.y4m")));
    EXPECT_FALSE(ReadFile(dir_.Path("with.y4m")) == SnapshotClip().Bytes()) << "the impulse should be gone";
}

TEST_F(Snapshot, OfAFrameBeyondTheClipFailsAfterWritingTheOutput) {
    const ProgramRun run = Run({"--snapshot", "5:" + dir_.Path("five.png")});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.standard_error.find("no frame 5"), std::string::npos) << run.standard_error;
    const ParsedStream out = ParseStream(ReadFile(dir_.Path("out.y4m")), SnapshotClip().frame_bytes());
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.frames.size(), 2u);
}

TEST_F(Snapshot, IntoAnUnwritablePlaceFailsNamingTheFile) {
    const ProgramRun run = Run({"--snapshot", "0:" + dir_.Path("missing/zero.png")});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.standard_error.find("missing/zero.png"), std::string::npos) << run.standard_error;
}

}  // namespace
}  // namespace medianfilter::host::testing
