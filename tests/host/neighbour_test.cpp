// The editor's part in the temporal gate: which frames the filter is handed
// as neighbours, and the clip length it is told, at the ends of a file and
// of a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "host/clip_frame_services.h"
#include "host/frame_window.h"
#include "host/y4m_reader.h"
#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host {
namespace {

using testing::TestClip;

// Three is the smallest length with a first frame, a last frame and one between them that has both
// neighbours.
constexpr int kFrames = 3;
constexpr uint32_t kLevelStep = 10;

// Frame f is flat at luma 16 + 10 f, so each image tells which frame it is.
TestClip NumberedClip(int frames) {
    TestClip clip(8, 4, testing::Format420());
    for (int f = 0; f < frames; ++f) {
        clip.AddFrame();
        // Frame 2, for example, is flat at 16 + 10 * 2 = 36.
        testing::FillLuma(clip, f, 16 + kLevelStep * static_cast<uint32_t>(f));
    }
    return clip;
}

// Undoes the numbering of NumberedClip: luma 36 gives (36 - 16) / 10 = 2. The first pixel is
// enough because the image is flat. The division rounds down, so a level between two steps counts
// as the lower frame.
int FrameShownBy(const Pixel* image, const SampleConverter& converter) {
    return static_cast<int>((converter.LumaFromFilter(image->y) - 16) / kLevelStep);
}

struct Source {
    const char* name;
    bool regular_file;
};

void PrintTo(const Source& source, std::ostream* out) {
    *out << source.name;
}

// Runs each test once on a regular file and once on a memory stream. The directory and the buffer
// are members, so they outlive the reader that a test body holds.
class WindowAtTheEnds : public ::testing::TestWithParam<Source> {
protected:
    std::unique_ptr<Y4mReader> OpenClip(const std::string& bytes) {
        if (GetParam().regular_file) {
            testing::WriteFile(dir_.Path("clip.y4m"), bytes);
            return Y4mReader::Open(dir_.Path("clip.y4m"));
        }
        memory_ = bytes;  // a memory stream has no file behind it, like a pipe
        // fmemopen reads the buffer in place, so memory_ must not be changed or reassigned while
        // the reader is in use. That is why the bytes are first copied into the fixture.
        return std::make_unique<Y4mReader>(fmemopen(memory_.data(), memory_.size(), "rb"), true);
    }

    testing::TempDir dir_;
    std::string memory_;
};

TEST_P(WindowAtTheEnds, HandsOverThePreviousAndNextFramesAndAnHonestLength) {
    std::unique_ptr<Y4mReader> reader = OpenClip(NumberedClip(kFrames).Bytes());
    const SampleConverter converter(8);
    FrameWindow window(*reader, converter);
    // Only a regular file can tell its number of frames before it has been read to the end.
    EXPECT_EQ(window.KnownFrameCount().has_value(), GetParam().regular_file);
    for (int index = 0; index < kFrames; ++index) {
        // Each step first advances the window, then takes the neighbourhood and the services anew
        // for that frame.
        ASSERT_TRUE(window.Advance());
        const FrameNeighbourhood neighbourhood = window.Neighbourhood();
        ClipFrameServices services(neighbourhood, kWritingOutput);
        EXPECT_EQ(window.current().index(), index);
        EXPECT_EQ(FrameShownBy(window.current().Image().data(), converter), index);
        const bool last = index == kFrames - 1;
        // A pipe's length is known only at its end; before that the next frame is all the filter needs.
        const int expected_count = GetParam().regular_file || last ? kFrames : index + 2;
        // For the three frames a file reports 3, 3, 3 and a pipe 2, 3, 3, so the two sources
        // differ only at frame 0.
        EXPECT_EQ(window.FrameCountForFilter(), expected_count) << "frame " << index;
        // Frame 0 has no previous frame and the last has no next one, so these lookups are made
        // only where a neighbour exists.
        if (index > 0) {
            ASSERT_NE(services.GetFrameImage(index - 1), nullptr);
            EXPECT_EQ(FrameShownBy(services.GetFrameImage(index - 1), converter), index - 1);
        }
        if (!last) {
            ASSERT_NE(services.GetFrameImage(index + 1), nullptr);
            EXPECT_EQ(FrameShownBy(services.GetFrameImage(index + 1), converter), index + 1);
        }
        // Frames two away are refused even where the clip has them: at index 0, frame 2 exists and
        // still gives null.
        EXPECT_EQ(services.GetFrameImage(index + 2), nullptr);
        EXPECT_EQ(services.GetFrameImage(index - 2), nullptr);
    }
    // A clean end returns false and leaves no error, which tells it from the broken input of the
    // next test.
    EXPECT_FALSE(window.Advance());
    EXPECT_FALSE(window.pending_error().has_value());
}

TEST_P(WindowAtTheEnds, ABrokenFrameAheadMakesTheFrameBeforeItTheLast) {
    const std::string bytes = NumberedClip(kFrames).Bytes();
    // Five bytes are fewer than the samples of one 8 by 4 frame, so the cut falls inside frame 2
    // and leaves frames 0 and 1 whole.
    std::unique_ptr<Y4mReader> reader = OpenClip(bytes.substr(0, bytes.size() - 5));
    const SampleConverter converter(8);
    FrameWindow window(*reader, converter);
    ASSERT_TRUE(window.Advance());
    ASSERT_TRUE(window.Advance());
    // While frame 1 is current the window already knows that frame 2 cannot be read, and so it
    // counts two frames, for the file as well.
    EXPECT_EQ(window.FrameCountForFilter(), 2);
    EXPECT_FALSE(window.Advance());
    // The error comes after the good frames: both are handed over first, then Advance fails and
    // the reason can be read.
    ASSERT_TRUE(window.pending_error().has_value());
    EXPECT_NE(window.pending_error()->find("input frame 2: truncated"), std::string::npos) << *window.pending_error();
}

INSTANTIATE_TEST_SUITE_P(FileAndPipe, WindowAtTheEnds,
                         ::testing::Values(Source{"File", true}, Source{"Pipe", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Impulses that recur in a neighbour frame are kept by the temporal gate.
// At the first and the last frame the only neighbour is the frame next to
// it, so an impulse shared with the frame two away is removed there.
struct Site {
    int x, y;
    // An impulse frame that is missing from frames_where_kept must come back at the ground level.
    std::vector<int> frames_with_impulse;
    std::vector<int> frames_where_kept;
};

const std::vector<Site>& Sites() {
    // The first two sites put a shared impulse at either end of the clip. The third skips frame 1,
    // so neither end finds it in its only neighbour, and the fourth is in one frame alone.
    static const std::vector<Site> sites = {
        {8, 6, {0, 1}, {0, 1}},
        {16, 6, {1, 2}, {1, 2}},
        {24, 6, {0, 2}, {}},
        {8, 10, {1}, {}},
    };
    return sites;
}

// An impulse stands 70 luma levels above the ground.
constexpr uint32_t kGround = 100, kImpulse = 170;

TestClip GateClip() {
    TestClip clip(32, 16, testing::Format420());
    for (int f = 0; f < kFrames; ++f) {
        clip.AddFrame();
        testing::FillLuma(clip, f, kGround);
    }
    for (const Site& site : Sites()) {
        for (const int f : site.frames_with_impulse) {
            clip.SetLuma(f, site.x, site.y, kImpulse);
        }
    }
    return clip;
}

void ExpectGateAtTheEnds(const std::string& output) {
    // The input clip is built again for its layout; all three of its frames are then overwritten
    // with the output.
    TestClip clip = GateClip();
    const testing::ParsedStream parsed = testing::ParseStream(output, clip.frame_bytes());
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.frames.size(), static_cast<std::size_t>(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        clip.SetFrameSamples(f, parsed.frames[static_cast<std::size_t>(f)]);
    }
    for (const Site& site : Sites()) {
        // Only places that held an impulse in the input are compared, not the whole picture.
        for (const int f : site.frames_with_impulse) {
            const bool kept = std::count(site.frames_where_kept.begin(), site.frames_where_kept.end(), f) > 0;
            EXPECT_EQ(clip.Luma(f, site.x, site.y), kept ? kImpulse : kGround)
                << "frame " << f << " at (" << site.x << ", " << site.y << ")";
        }
    }
}

TEST(NeighbourGate, AtTheEndsOfAFile) {
    testing::TempDir dir;
    testing::WriteFile(dir.Path("in.y4m"), GateClip().Bytes());
    const testing::ProgramRun run = testing::RunMedianFilter({"--use-neighbours", dir.Path("in.y4m"), dir.Path("out.y4m")});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    ExpectGateAtTheEnds(testing::ReadFile(dir.Path("out.y4m")));
}

TEST(NeighbourGate, AtTheEndsOfAPipe) {
    // With "-" for both streams the video comes back on standard output, so the messages have to
    // be read from standard error.
    const testing::ProgramRun run =
        testing::RunMedianFilter({"--use-neighbours", "-", "-"}, testing::ProgramInput{GateClip().Bytes(), std::nullopt});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    ExpectGateAtTheEnds(run.standard_output);
}

// With no neighbour to confirm it, the impulse must be removed although the option is given.
TEST(NeighbourGate, AClipOfOneFrameIsFilteredWithoutTheGate) {
    TestClip clip(32, 16, testing::Format420());
    clip.AddFrame();
    testing::FillLuma(clip, 0, kGround);
    clip.SetLuma(0, 8, 6, kImpulse);
    const testing::ProgramRun run =
        testing::RunMedianFilter({"--use-neighbours", "-", "-"}, testing::ProgramInput{clip.Bytes(), std::nullopt});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const testing::ParsedStream parsed = testing::ParseStream(run.standard_output, clip.frame_bytes());
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.frames.size(), 1u);
    clip.SetFrameSamples(0, parsed.frames[0]);
    EXPECT_EQ(clip.Luma(0, 8, 6), kGround);
}

}  // namespace
}  // namespace medianfilter::host
