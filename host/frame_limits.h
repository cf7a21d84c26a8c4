#pragma once

#include <cstdint>
#include <string>

#include "filter/pixel.h"
#include "host/video_format.h"

namespace medianfilter::host {

// This host's one limit on the frame size. The filter itself takes any size;
// this host holds several frames at once as the filter's six-byte pixels
// (decoded ahead, being filtered, a copy for the display), and at this size
// that is already more than a gigabyte.
inline constexpr int32_t kMaxFramePixelsWidth = 8192;
inline constexpr int32_t kMaxFramePixelsHeight = 4320;
inline constexpr int64_t kMaxFramePixels = int64_t{kMaxFramePixelsWidth} * kMaxFramePixelsHeight;

// The limit as the help and the messages state it.
std::string FrameSizeLimitText();

// The geometry of the filter's images for frames of this format.
FrameGeometry FilterGeometry(const VideoFormat& format);

// Throws HostError, naming frame 0 and its size, for frames beyond this
// host's limit.
void CheckFrameSize(const VideoFormat& format);

}  // namespace medianfilter::host
