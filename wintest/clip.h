#pragma once

#include <vector>

#include "wintest/host_image.h"
#include "wintest/test_frames.h"

namespace wintest {

// The host's frames of one clip, each in its own guarded buffer; they are
// what GetFrameImage hands out and must never change.
class Clip {
public:
    Clip(Content content, const FrameGeometry& geometry, int32_t frame_count);

    int32_t frame_count() const { return static_cast<int32_t>(frames_.size()); }
    // The image of a frame inside the clip; null for any other number, so a
    // plug-in that used such an answer would fault.
    const Pixel* ImageOf(int32_t frame_number) const;
    const HostImage& Frame(int32_t frame_number) const { return frames_[frame_number]; }
    // Every frame and its padding exactly as painted.
    bool Unchanged() const;

private:
    std::vector<HostImage> frames_;
    std::vector<std::vector<Pixel>> painted_;
};

}  // namespace wintest
