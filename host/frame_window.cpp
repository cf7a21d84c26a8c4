#include "host/frame_window.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <stdexcept>

#include "host/host_error.h"
#include "host/picture_conversion.h"

namespace medianfilter::host {

// Frames given back once nobody holds them any more, so that a long clip
// does not allocate (and fault in) a fresh picture for every frame.
class FrameWindow::FramePool : public std::enable_shared_from_this<FramePool> {
public:
    std::shared_ptr<DecodedFrame> Take() {
        std::unique_ptr<DecodedFrame> frame;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                frame = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (!frame) {
            frame = std::make_unique<DecodedFrame>();
        }
        // The deleter holds the pool by shared pointer, so the pool lives until the last frame has
        // come back, even when the window went first.
        std::shared_ptr<FramePool> pool = shared_from_this();
        return std::shared_ptr<DecodedFrame>(frame.release(), [pool](DecodedFrame* returned) {
            pool->GiveBack(std::unique_ptr<DecodedFrame>(returned));
        });
    }

private:
    // Runs on whichever thread drops the last reference, hence the lock. The frame goes back with
    // its vectors intact, so their memory serves the next picture.
    void GiveBack(std::unique_ptr<DecodedFrame> frame) {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(frame));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<DecodedFrame>> free_;
};

// Only the addresses of format and converter are kept, so both must outlive the frame's use. The
// old pixels stay in image_; clearing decoded_ is what marks them stale.
void DecodedFrame::Reset(int64_t index, const VideoFormat& format, const SampleConverter& converter) {
    const std::lock_guard<std::mutex> lock(decoding_);
    index_ = index;
    format_ = &format;
    converter_ = &converter;
    decoded_ = false;
    encoded_ = false;
}

const RawFrame& DecodedFrame::raw() const {
    const std::lock_guard<std::mutex> lock(decoding_);
    ReadSamplesIn();
    return raw_;
}

void DecodedFrame::ReadSamplesIn() const {
    ReadUnreadSamples(raw_);
}

const PixelPicture& DecodedFrame::ImageCopiedTo(Pixel* target) const {
    const std::lock_guard<std::mutex> lock(decoding_);
    if (decoded_) {
        std::copy(image_.begin(), image_.end(), target);
    } else {
        RequireSamplesToDecode();
        ReadSamplesIn();
        DecodePicture(*format_, *converter_, raw_.samples, image_, target);
        decoded_ = true;
    }
    return image_;
}

const PixelPicture& DecodedFrame::Image() const {
    const std::lock_guard<std::mutex> lock(decoding_);
    DecodeOnce();
    return image_;
}

const std::vector<uint8_t>& DecodedFrame::EncodeOverSamples(const Pixel* result) const {
    const std::lock_guard<std::mutex> lock(decoding_);
    // Checked before any work, so a second call throws with samples and picture untouched. The
    // decoding must come next, because the encoding destroys its source.
    RequireInput();
    DecodeOnce();
    EncodePictureInPlace(*format_, *converter_, image_.data(), result, raw_.samples);
    encoded_ = true;
    return raw_.samples;
}

const std::vector<uint8_t>& DecodedFrame::EncodeOverSamples(const Pixel* decoded, const Pixel* result) const {
    const std::lock_guard<std::mutex> lock(decoding_);
    RequireInput();
    // No DecodeOnce runs here to fetch samples left in the file, so they are read in explicitly.
    // decoded_ stays as it was.
    ReadSamplesIn();
    EncodePictureInPlace(*format_, *converter_, decoded, result, raw_.samples);
    encoded_ = true;
    return raw_.samples;
}

const std::vector<uint8_t>& DecodedFrame::FilterSamples(
    const std::function<void(std::vector<uint8_t>& samples)>& filter) const {
    const std::lock_guard<std::mutex> lock(decoding_);
    RequireInput();
    ReadSamplesIn();
    filter(raw_.samples);
    encoded_ = true;
    return raw_.samples;
}

void DecodedFrame::RequireInput() const {
    if (encoded_) {
        throw std::logic_error("a frame's samples were asked to take its output twice");
    }
}

void DecodedFrame::RequireSamplesToDecode() const {
    if (encoded_) {
        throw std::logic_error("a frame's picture was asked for after its samples took the output");
    }
}

// Testing decoded_ first lets the following frame still read this one as its neighbour after its
// samples became output; only a first decoding that late throws.
void DecodedFrame::DecodeOnce() const {
    if (!decoded_) {
        RequireSamplesToDecode();
        ReadSamplesIn();
        DecodePicture(*format_, *converter_, raw_.samples, image_);
        decoded_ = true;
    }
}

void RequireRangeStartInFile(const FrameRange& range, std::optional<int64_t> known_frame_count) {
    // Without --frames there is no range to start: a file with no whole frame
    // then reads like the same bytes on a pipe, as an empty clip or with the
    // problem of its first frame named.
    if (known_frame_count && !range.Whole() && range.first >= *known_frame_count) {
        throw HostError("--frames starts at frame " + std::to_string(range.first) + ", but the input has only " +
                        std::to_string(*known_frame_count) + " frames, numbered from 0");
    }
}

// Matches the frame's number in the input, not its place in the range, and may decode the picture
// on the calling thread. The pointer is good only while the frame is held.
const Pixel* FrameNeighbourhood::ImageOf(int64_t frame_number) const {
    for (const std::shared_ptr<const DecodedFrame>* frame : {&previous, &current, &next}) {
        if (*frame && (*frame)->index() == frame_number) {
            return (*frame)->Image().data();
        }
    }
    return nullptr;
}

FrameWindow::FrameWindow(Y4mReader& reader, const SampleConverter& converter, FrameRange range,
                         SampleReading reading)
    : reader_(reader),
      converter_(converter),
      range_(range),
      reading_(reading),
      known_frame_count_(reader.FrameCountFromSize()),
      pool_(std::make_shared<FramePool>()) {
    RequireRangeStartInFile(range_, known_frame_count_);
    // The frame just before the range is the first one's neighbour.
    const int64_t first_to_read = std::max<int64_t>(0, range_.first - 1);
    try {
        // For a range starting at 10 this skips to frame 9, which ReadAhead then loads as the
        // neighbour of frame 10.
        const bool reached = reader_.SkipTo(first_to_read);
        frames_skipped_ = reader_.frames_read();
        if (!reached) {
            return;  // the input ends before the range
        }
    } catch (const HostError& error) {
        // Kept rather than thrown: next_ stays empty, so the first Advance returns false and the
        // caller finds the reason in pending_error().
        pending_error_ = error.what();
        return;
    }
    ReadAhead();
}

// The frames still held by filters in flight return to a pool that outlives
// the window.
FrameWindow::~FrameWindow() = default;

void FrameWindow::ReadAhead() {
    const int64_t index = reader_.frames_read();
    // The frame at End() is still read, as the last frame's neighbour: with first 10 and count 5,
    // frame 15 is read and 16 is not.
    if (pending_error_ || index > range_.End()) {
        return;
    }
    // The last index let through is INT32_MAX - 1, so that index + 1, the count told for a last
    // frame, still fits in int32_t.
    if (index >= INT32_MAX) {
        pending_error_ = "input frame " + std::to_string(index) + ": more frames than the filter can number";
        return;
    }
    std::shared_ptr<DecodedFrame> frame = pool_->Take();
    try {
        if (!reader_.ReadFrame(frame->raw(), reading_)) {
            return;
        }
    } catch (const HostError& error) {
        pending_error_ = error.what();
        return;
    }
    frame->Reset(index, reader_.header().format, converter_);
    next_ = std::move(frame);
}

void FrameWindow::Shift() {
    previous_ = std::move(current_);
    current_ = std::move(next_);
    // ReadAhead leaves next_ alone at the end of the input or on an error, and the empty pointer
    // is what tells Advance to stop.
    next_.reset();
    ReadAhead();
}

bool FrameWindow::Advance() {
    for (;;) {
        // A frame at End() waits in next_ and never becomes current.
        if (!next_ || next_->index() >= range_.End()) {
            return false;
        }
        Shift();
        // Passes over the neighbour read before the range: with first 10, the first call shifts
        // twice, making 9 and then 10 current.
        if (current_->index() >= range_.first) {
            return true;
        }
    }
}

FrameNeighbourhood FrameWindow::Neighbourhood() const {
    return FrameNeighbourhood{previous_, current_, next_, FrameCountForFilter()};
}

// Needs a current frame, so Advance must have returned true before. With frame 4 current and a
// next one held, a pipe gives 6 and a file of 100 frames gives 100; without a next one both give
// 5.
int32_t FrameWindow::FrameCountForFilter() const {
    const int64_t index = current_->index();
    if (!next_) {
        return static_cast<int32_t>(index + 1);
    }
    const int64_t at_least = index + 2;
    return static_cast<int32_t>(std::min<int64_t>(std::max(known_frame_count_.value_or(0), at_least), INT32_MAX));
}

}  // namespace medianfilter::host
