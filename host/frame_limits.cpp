#include "host/frame_limits.h"

#include <string>

#include "host/host_error.h"

namespace medianfilter::host {

std::string FrameSizeLimitText() {
    return std::to_string(kMaxFramePixels) + " pixels (" + std::to_string(kMaxFramePixelsWidth) + "x" +
           std::to_string(kMaxFramePixelsHeight) + ")";
}

FrameGeometry FilterGeometry(const VideoFormat& format) {
    return FrameGeometry{format.width, format.height, format.width};
}

// Every frame of a stream has the size its header gives, so the first frame
// stands for all of them.
void CheckFrameSize(const VideoFormat& format) {
    const int64_t pixels = int64_t{format.width} * format.height;
    if (pixels > kMaxFramePixels) {
        throw HostError("input frame 0: " + std::to_string(format.width) + "x" + std::to_string(format.height) +
                        " has " + std::to_string(pixels) + " pixels; this host takes at most " +
                        FrameSizeLimitText() + " per frame");
    }
}

}  // namespace medianfilter::host
