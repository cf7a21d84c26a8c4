#pragma once

#include <cstdint>

#include "filter/pixel.h"
#include "host/video_format.h"

namespace medianfilter::host {

// Wider frames are refused by this host: the frames it holds at once
// (three decoded, two being filtered, a copy for the display) stay within
// a few hundred megabytes.
inline constexpr int32_t kMaxFrameWidth = 8192;

// The geometry of the filter's images for frames of this format.
FrameGeometry FilterGeometry(const VideoFormat& format);

// Throws HostError, naming frame 0, when the filter cannot take frames of
// this size: more rows than its column buffers hold, wider than this host
// takes, or, when the judgement display is to be drawn, more pixels than
// its comb map holds.
void CheckFrameSize(const VideoFormat& format, bool display_drawn);

}  // namespace medianfilter::host
