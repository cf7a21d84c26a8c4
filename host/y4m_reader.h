#pragma once

#include <cstdint>
#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/y4m_header.h"

namespace medianfilter::host {

// Where the samples of a frame lie in a regular file when only its header
// has been read, so that the thread that needs them copies them in itself.
struct UnreadSamples {
    int descriptor = -1;
    off_t offset = 0;
    std::size_t bytes = 0;
    int64_t frame_number = 0;
};

// One frame as it came: its header line ("FRAME" and any parameters, without
// the newline) and its samples, all three planes in stream order, or where
// they still lie in the file.
struct RawFrame {
    std::string header_line;
    std::vector<uint8_t> samples;
    std::optional<UnreadSamples> unread;  // set while samples does not hold them yet
};

// Reads the samples of a frame whose samples were left in the file, if any;
// frames of the same reader may be read this way from several threads at
// once, while the reader lives. Throws HostError naming the frame when the
// file no longer holds them all.
void ReadUnreadSamples(RawFrame& frame);

// Whether ReadFrame may leave a frame's samples in the file.
enum class SampleReading { kNow, kWhenNeeded };

inline constexpr char kStandardStreamName[] = "-";

class Y4mReader {
public:
    // Opens a file, or standard input for "-", and reads the stream header.
    // Throws HostError when the file cannot be opened or the header is bad.
    static std::unique_ptr<Y4mReader> Open(const std::string& path);

    // Reads from an open stream, closing it at the end when owned.
    Y4mReader(std::FILE* file, bool owned);
    ~Y4mReader();
    Y4mReader(const Y4mReader&) = delete;
    Y4mReader& operator=(const Y4mReader&) = delete;

    const Y4mHeader& header() const { return header_; }

    // The number of frames, when the input is a regular file: what is left of
    // it after the header, in frames with plain "FRAME" headers. A pipe has
    // no known count.
    std::optional<int64_t> FrameCountFromSize() const { return frame_count_from_size_; }

    // Reads the next frame. Returns false when the input ends cleanly before
    // a frame header; throws HostError naming the frame for anything else.
    // With kWhenNeeded, a frame of a regular file of plain frames whose
    // header is a plain "FRAME" is read only up to its header, its samples
    // left in frame.unread; anything else reads as with kNow.
    bool ReadFrame(RawFrame& frame, SampleReading reading = SampleReading::kNow);

    // Moves on to frame frame_number (from the start, frames_read() or
    // beyond) without decoding what lies before it. A regular file whose
    // frames all have plain headers is entered straight at that frame;
    // anything else is read through, frame header by frame header. Returns
    // false when the input ends first, with frames_read() the number of
    // frames it has; throws HostError like ReadFrame.
    bool SkipTo(int64_t frame_number);

    // The number of the next frame to read.
    int64_t frames_read() const { return frames_read_; }

private:
    off_t PlainFrameOffset(int64_t frame_number) const;
    bool ReadPlainFrameHeader(RawFrame& frame);
    void CatchUpStream();
    bool ReadStreamFrame(RawFrame& frame);
    bool SeekToPlainFrame(int64_t frame_number);
    bool SkipFrame();
    bool ReadFrameHeader(std::string& line, const std::string& where);

    std::FILE* file_;
    bool owned_;
    Y4mHeader header_;
    std::optional<int64_t> frame_count_from_size_;
    bool plain_frames_only_ = false;  // the size after the header is whole plain frames
    // Every frame so far was a plain one at its plain offset.
    bool offsets_plain_ = false;
    // Frames were read past the stream, which is not where the next one starts.
    bool stream_behind_ = false;
    off_t first_frame_offset_ = 0;
    int64_t frames_read_ = 0;
    std::vector<uint8_t> discarded_;
};

}  // namespace medianfilter::host
