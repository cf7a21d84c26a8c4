#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filter/pixel.h"
#include "host/sample_conversion.h"
#include "host/y4m_reader.h"

namespace medianfilter::host {

struct DecodedFrame {
    int64_t index = 0;
    RawFrame raw;
    std::vector<Pixel> image;  // the frame as it came, on the filter's scale
};

// The decoded frames around the one being filtered: the previous, the
// current and the next, as a video editor keeps them for the filter's
// neighbour requests. It reads one frame ahead, so that on a pipe, whose
// length is unknown, the last frame is known as the one after which the
// input ends.
class FrameWindow {
public:
    FrameWindow(Y4mReader& reader, const SampleConverter& converter);

    // Moves on to the next frame. Returns false when the input has no more
    // whole frames, either because it ended or because of a problem, which
    // pending_error() then names. A problem with the frame read ahead is held
    // back until the frames before it are done, so that none is lost.
    bool Advance();

    const DecodedFrame& current() const { return *current_; }

    // The clip's length as the filter must see it at the current frame: the
    // known length of a file, but never beyond what the window can serve
    // (the next frame exists exactly when it is below the count).
    int32_t FrameCountForFilter() const;

    // The number of frames when the input is a regular file.
    std::optional<int64_t> KnownFrameCount() const { return known_frame_count_; }

    // The image of a frame held in the window, or null.
    const Pixel* ImageOf(int64_t frame_number) const;

    const std::optional<std::string>& pending_error() const { return pending_error_; }

private:
    void ReadAhead();

    Y4mReader& reader_;
    const SampleConverter& converter_;
    std::optional<int64_t> known_frame_count_;
    std::optional<DecodedFrame> previous_;
    std::optional<DecodedFrame> current_;
    std::optional<DecodedFrame> next_;
    DecodedFrame spare_;  // recycled storage for the next read
    std::optional<std::string> pending_error_;
};

}  // namespace medianfilter::host
