// A regular file's frames read with their samples left in the file, and the
// samples read in later, give what the same bytes give as a stream: the same
// headers and samples, and the same frame named where the input goes wrong,
// whichever way the frames leave the plain layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "host/host_error.h"
#include "host/y4m_reader.h"
#include "tests/host/clip_builders.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

constexpr int kFrames = 5;

// Builds a new clip on each call, so a layout can change a frame header without affecting the
// others.
TestClip FiveFrames() {
    return SmoothClip(Format420(), 24, 8, kFrames, 9);
}

// Parameters lengthen one frame header; the last frame, cut by as much,
// keeps the file's size a whole number of plain frames.
std::string ParametersInTheMiddle() {
    TestClip clip = FiveFrames();
    const std::string parameters = " Xab";
    // The four extra bytes move everything after this header, so frames 3 and 4 no longer start
    // where the plain layout puts them. Cutting four bytes from the end hides this from a check of
    // the file's size and leaves frame 4 truncated.
    clip.SetFrameHeader(2, "FRAME" + parameters);
    const std::string bytes = clip.Bytes();
    return bytes.substr(0, bytes.size() - parameters.size());
}

std::string BadHeaderInTheMiddle() {
    TestClip clip = FiveFrames();
    // FRAMX is as long as FRAME, so the size and the offsets stay those of a plain file. Only
    // reading the header itself can reveal the error.
    clip.SetFrameHeader(2, "FRAMX");
    return clip.Bytes();
}

std::string CarriageReturnAfterAHeader() {
    TestClip clip = FiveFrames();
    // The carriage return adds one byte to frame 3's header, and one byte is cut from the end, so
    // the size again matches five plain frames.
    clip.SetFrameHeader(3, "FRAME\r");
    const std::string bytes = clip.Bytes();
    return bytes.substr(0, bytes.size() - 1);
}

struct Layout {
    const char* name;
    std::function<std::string()> bytes;
    int frames_left_in_the_file;  // of those read before the layout changes
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

// Holds what was read before the input ended or failed. An empty error means that the reader
// reached the end without throwing.
struct ReadOutcome {
    std::vector<std::string> headers;
    std::vector<std::vector<uint8_t>> samples;
    std::string error;
    int frames_left_in_the_file = 0;
};

// Reads until the end or the first HostError and keeps the frames completed before it. One
// RawFrame serves the whole loop, so its header and samples are copied out before the next read
// overwrites them.
ReadOutcome ReadAll(Y4mReader& reader, SampleReading reading) {
    ReadOutcome outcome;
    RawFrame frame;
    try {
        while (reader.ReadFrame(frame, reading)) {
            // Counted before the next call, since that call fetches the samples that were left in
            // the file.
            outcome.frames_left_in_the_file += frame.unread ? 1 : 0;
            // Called for every frame, including those whose samples are already in memory, so it
            // must leave such frames as they are.
            ReadUnreadSamples(frame);
            outcome.headers.push_back(frame.header_line);
            outcome.samples.push_back(frame.samples);
        }
    } catch (const HostError& error) {
        outcome.error = error.what();
    }
    return outcome;
}

class FileAgainstStream : public ::testing::TestWithParam<Layout> {};

// Takes the stream's outcome as the expected one, then reads the same bytes from a file twice:
// with the samples deferred and with the samples read at once.
TEST_P(FileAgainstStream, ReadsTheSameFramesAndFailsAtTheSameOne) {
    const std::string bytes = GetParam().bytes();
    std::string memory = bytes;  // a memory stream has no file behind it, like a pipe
    // fmemopen works directly on the string's buffer, so the string is declared before the reader
    // and outlives it.
    Y4mReader stream(fmemopen(memory.data(), memory.size(), "rb"), true);
    const ReadOutcome expected = ReadAll(stream, SampleReading::kWhenNeeded);
    ASSERT_EQ(expected.frames_left_in_the_file, 0) << "a stream has no file to leave samples in";

    TempDir dir;
    WriteFile(dir.Path("clip.y4m"), bytes);
    // The opened reader is a temporary that lives until ReadAll returns, which is enough because
    // the outcome holds copies.
    const ReadOutcome from_file = ReadAll(*Y4mReader::Open(dir.Path("clip.y4m")), SampleReading::kWhenNeeded);
    EXPECT_EQ(from_file.frames_left_in_the_file, GetParam().frames_left_in_the_file);
    EXPECT_EQ(from_file.headers, expected.headers);
    // Compared inside EXPECT_TRUE, so a mismatch does not print every sample of every frame.
    EXPECT_TRUE(from_file.samples == expected.samples);
    EXPECT_EQ(from_file.error, expected.error);

    const ReadOutcome at_once = ReadAll(*Y4mReader::Open(dir.Path("clip.y4m")), SampleReading::kNow);
    EXPECT_EQ(at_once.frames_left_in_the_file, 0);
    EXPECT_TRUE(at_once.samples == expected.samples);
    EXPECT_EQ(at_once.error, expected.error);
}

// The last number of a layout counts the frames before the first header that is not plain. With
// parameters in frame 2 only frames 0 and 1 are left in the file. Frame 3 has a plain header again
// but is still read at once, because its offset has moved.
INSTANTIATE_TEST_SUITE_P(
    Each, FileAgainstStream,
    ::testing::Values(Layout{"PlainFrames", [] { return FiveFrames().Bytes(); }, kFrames},
                      Layout{"ParametersInTheMiddle", ParametersInTheMiddle, 2},
                      Layout{"BadHeaderInTheMiddle", BadHeaderInTheMiddle, 2},
                      Layout{"CarriageReturnAfterAHeader", CarriageReturnAfterAHeader, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileAgainstStream, TheStreamReadsUpToTheCutFrame) {
    // What the table above compares the file with, for one of its layouts.
    std::string memory = ParametersInTheMiddle();
    Y4mReader stream(fmemopen(memory.data(), memory.size(), "rb"), true);
    const ReadOutcome outcome = ReadAll(stream, SampleReading::kNow);
    // Frames are numbered from zero: 0 to 3 are complete, and the error names frame 4, the one cut
    // short.
    EXPECT_EQ(outcome.samples.size(), kFrames - 1);
    EXPECT_NE(outcome.error.find("input frame 4: truncated"), std::string::npos) << outcome.error;
}

// Extends the file in place, so a reader that already has it open can reach the new bytes. A
// failed ASSERT ends only this helper, not the test that called it.
void Append(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
    ASSERT_TRUE(out.good());
}

TEST(SamplesLeftInTheFile, AFileThatGrowsIsReadOnToItsNewEnd) {
    const TestClip clip = FiveFrames();
    const std::string bytes = clip.Bytes();
    // Six bytes are the word FRAME and its newline. The stream header below likewise counts one
    // more byte for its newline.
    const std::size_t plain_frame = 6 + clip.frame_bytes();
    const std::size_t first_two = clip.header_line().size() + 1 + 2 * plain_frame;
    TempDir dir;
    WriteFile(dir.Path("clip.y4m"), bytes.substr(0, first_two));
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(dir.Path("clip.y4m"));
    ASSERT_EQ(reader->FrameCountFromSize(), 2);
    Append(dir.Path("clip.y4m"), bytes.substr(first_two));
    const ReadOutcome outcome = ReadAll(*reader, SampleReading::kWhenNeeded);
    EXPECT_EQ(outcome.error, "");
    // Only the two frames present when the size was taken may be left in the file. The three
    // appended later must still arrive, with their samples read at once.
    EXPECT_EQ(outcome.frames_left_in_the_file, 2);
    ASSERT_EQ(outcome.samples.size(), kFrames);
    for (int f = 0; f < kFrames; ++f) {
        EXPECT_TRUE(outcome.samples[static_cast<std::size_t>(f)] == clip.frame(f)) << "frame " << f;
    }
}

TEST(SamplesLeftInTheFile, SamplesGoneFromTheFileAreAnErrorNamingTheFrame) {
    const TestClip clip = FiveFrames();
    TempDir dir;
    WriteFile(dir.Path("clip.y4m"), clip.Bytes());
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(dir.Path("clip.y4m"));
    // Each frame has its own RawFrame, so three deferred reads are pending together when the file
    // is cut.
    std::vector<RawFrame> frames(3);
    for (RawFrame& frame : frames) {
        ASSERT_TRUE(reader->ReadFrame(frame, SampleReading::kWhenNeeded));
        ASSERT_TRUE(frame.unread.has_value());
    }
    // The file is cut ten bytes into frame 1's samples after its header was read.
    const std::size_t cut = clip.header_line().size() + 1 + (6 + clip.frame_bytes()) + 6 + 10;
    std::filesystem::resize_file(dir.Path("clip.y4m"), cut);

    ReadUnreadSamples(frames[0]);
    EXPECT_TRUE(frames[0].samples == clip.frame(0));
    // Frame 1 keeps the ten bytes before the cut, and frame 2 would start beyond the new end, so
    // the messages must report 10 and 0 bytes.
    for (const int f : {1, 2}) {
        try {
            ReadUnreadSamples(frames[static_cast<std::size_t>(f)]);
            ADD_FAILURE() << "frame " << f << " read although the file no longer holds it";
        } catch (const HostError& error) {
            const std::string expected = "input frame " + std::to_string(f) + ": truncated: the input ends after " +
                                         std::to_string(f == 1 ? 10 : 0) + " of " +
                                         std::to_string(clip.frame_bytes()) + " bytes of picture";
            EXPECT_EQ(std::string(error.what()), expected);
        }
        EXPECT_TRUE(frames[static_cast<std::size_t>(f)].unread.has_value()) << "a failed read is not taken as done";
    }
}

TEST(SamplesLeftInTheFile, AFrameReusedFromAStreamReadHoldsItsOwnSamples) {
    // A frame taken back from a pool may still say where its last samples lay.
    const TestClip clip = FiveFrames();
    TempDir dir;
    WriteFile(dir.Path("clip.y4m"), clip.Bytes());
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(dir.Path("clip.y4m"));
    RawFrame frame;
    ASSERT_TRUE(reader->ReadFrame(frame, SampleReading::kWhenNeeded));
    ASSERT_TRUE(frame.unread.has_value());
    // Reads frame 1 into the object that still points at frame 0's samples. If that mark stayed
    // set, the ReadUnreadSamples call below would put frame 0's samples over frame 1's.
    ASSERT_TRUE(reader->ReadFrame(frame, SampleReading::kNow));
    EXPECT_FALSE(frame.unread.has_value());
    ReadUnreadSamples(frame);
    EXPECT_TRUE(frame.samples == clip.frame(1));
}

}  // namespace
}  // namespace medianfilter::host::testing
