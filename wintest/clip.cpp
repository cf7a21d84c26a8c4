#include "wintest/clip.h"

namespace wintest {

Clip::Clip(Content content, const FrameGeometry& geometry, int32_t frame_count) {
    frames_.reserve(frame_count);
    for (int32_t number = 0; number < frame_count; ++number) {
        frames_.emplace_back(geometry);
        PaintFrame(content, geometry, number, frames_.back().pixels());
        painted_.push_back(frames_.back().Slots());
    }
}

const Pixel* Clip::ImageOf(int32_t frame_number) const {
    if (frame_number < 0 || frame_number >= frame_count()) {
        return nullptr;
    }
    return frames_[frame_number].pixels();
}

bool Clip::Unchanged() const {
    for (std::size_t number = 0; number < frames_.size(); ++number) {
        if (frames_[number].Slots() != painted_[number] || !frames_[number].PaddingIntact()) {
            return false;
        }
    }
    return true;
}

}  // namespace wintest
