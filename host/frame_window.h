#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "filter/pixel.h"
#include "host/frame_memory.h"
#include "host/frame_range.h"
#include "host/sample_conversion.h"
#include "host/y4m_reader.h"

namespace medianfilter::host {

// A frame as it came, and its picture on the filter's scale, decoded on
// first use by whichever thread asks first: the workers decode in parallel,
// and a neighbour the filter never asks for is never decoded. Samples the
// reader left in the file are read in by that thread too, as they are
// needed.
class DecodedFrame {
public:
    DecodedFrame() = default;
    DecodedFrame(const DecodedFrame&) = delete;
    DecodedFrame& operator=(const DecodedFrame&) = delete;

    // Takes a frame just read, to be decoded with this layout and scale.
    void Reset(int64_t index, const VideoFormat& format, const SampleConverter& converter);

    int64_t index() const { return index_; }
    // The frame to read into.
    RawFrame& raw() { return raw_; }
    // The frame as read, its samples read in if they were left in the file;
    // once EncodeOverSamples ran, its samples are the output's. Throws
    // HostError, naming the frame, when the file no longer holds them.
    const RawFrame& raw() const;
    const PixelPicture& Image() const;
    // The picture, also copied to target (width * height pixels); decoded
    // and copied row by row if nobody has asked for it yet.
    const PixelPicture& ImageCopiedTo(Pixel* target) const;

    // Encodes the filter's result for this frame over the frame's own
    // samples, which only the decoding reads and which the output then
    // takes, so that the input is not copied first; the decoded picture
    // stays as it is for the frames that have this one as a neighbour. Once
    // per frame read: throws std::logic_error when asked again, as the
    // samples are no longer the input then.
    const std::vector<uint8_t>& EncodeOverSamples(const Pixel* result) const;
    // The same against a picture decoded from raw().samples elsewhere, when
    // nobody needs this frame's own; if it was never decoded here, Image()
    // then throws std::logic_error rather than decode the output.
    const std::vector<uint8_t>& EncodeOverSamples(const Pixel* decoded, const Pixel* result) const;
    // Hands the frame's samples to `filter`, for a filter that needs no
    // picture of the frame and leaves the output's samples in the vector
    // (over the input's, or by exchanging the vector's contents for a
    // buffer of its own). Once per frame read, like EncodeOverSamples.
    const std::vector<uint8_t>& FilterSamples(
        const std::function<void(std::vector<uint8_t>& samples)>& filter) const;

private:
    void RequireInput() const;
    void RequireSamplesToDecode() const;
    void DecodeOnce() const;  // with decoding_ held
    void ReadSamplesIn() const;  // with decoding_ held

    int64_t index_ = 0;
    mutable RawFrame raw_;  // its samples become the output's, see EncodeOverSamples
    const VideoFormat* format_ = nullptr;
    const SampleConverter* converter_ = nullptr;
    mutable std::mutex decoding_;
    mutable bool decoded_ = false;
    mutable bool encoded_ = false;
    mutable PixelPicture image_;
};

// A frame to filter with what the editor would hand the filter for it: the
// decoded frames before and after it (null where the input has none) and
// the clip length the filter is told. Shared, so that frames filtered at
// the same time can share their neighbours.
struct FrameNeighbourhood {
    std::shared_ptr<const DecodedFrame> previous;
    std::shared_ptr<const DecodedFrame> current;
    std::shared_ptr<const DecodedFrame> next;
    int32_t frame_count_for_filter = 0;

    // The image of a frame held here, or null.
    const Pixel* ImageOf(int64_t frame_number) const;
};

// Throws HostError when a range other than the whole input starts at or
// beyond the known end of the input.
void RequireRangeStartInFile(const FrameRange& range, std::optional<int64_t> known_frame_count);

// The decoded frames around the one being filtered: the previous, the
// current and the next, as a video editor keeps them for the filter's
// neighbour requests. It reads one frame ahead, so that on a pipe, whose
// length is unknown, the last frame is known as the one after which the
// input ends. With a range, the frames just outside it are read as
// neighbours but never become current. With SampleReading::kWhenNeeded the
// samples of a regular file's frames are left for the threads that decode
// them to read, so that the reading is spread over them and lands in the
// cache of the core that uses it.
class FrameWindow {
public:
    // Throws HostError when the range starts beyond the end of a regular file.
    FrameWindow(Y4mReader& reader, const SampleConverter& converter, FrameRange range = {},
                SampleReading reading = SampleReading::kNow);
    ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    // Moves on to the next frame of the range. Returns false when there is
    // none, either because the input or the range ended or because of a
    // problem, which pending_error() then names. A problem with the frame
    // read ahead is held back until the frames before it are done, so that
    // none is lost.
    bool Advance();

    const DecodedFrame& current() const { return *current_; }
    FrameNeighbourhood Neighbourhood() const;

    // The clip's length as the filter must see it at the current frame: the
    // known length of a file, but never beyond what the window can serve
    // (the next frame exists exactly when it is below the count).
    int32_t FrameCountForFilter() const;

    // The frames read from the input, those just outside the range
    // included, but not those skipped to reach it.
    int64_t FramesRead() const { return reader_.frames_read() - frames_skipped_; }

    // The number of frames when the input is a regular file.
    std::optional<int64_t> KnownFrameCount() const { return known_frame_count_; }

    const std::optional<std::string>& pending_error() const { return pending_error_; }

private:
    class FramePool;

    void ReadAhead();
    void Shift();

    Y4mReader& reader_;
    const SampleConverter& converter_;
    FrameRange range_;
    SampleReading reading_;
    std::optional<int64_t> known_frame_count_;
    std::shared_ptr<FramePool> pool_;
    std::shared_ptr<const DecodedFrame> previous_;
    std::shared_ptr<const DecodedFrame> current_;
    std::shared_ptr<const DecodedFrame> next_;
    std::optional<std::string> pending_error_;
    int64_t frames_skipped_ = 0;
};

}  // namespace medianfilter::host
