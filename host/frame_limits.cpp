#include "host/frame_limits.h"

#include <string>

#include "filter/filter_state.h"
#include "filter/limits.h"
#include "host/host_error.h"

namespace medianfilter::host {
namespace {

// Every frame of a stream has the size its header gives, so the first frame
// stands for all of them.
HostError SizeError(const VideoFormat& format, const std::string& problem) {
    return HostError("input frame 0: " + std::to_string(format.width) + "x" + std::to_string(format.height) +
                     " " + problem);
}

}  // namespace

FrameGeometry FilterGeometry(const VideoFormat& format) {
    return FrameGeometry{format.width, format.height, format.width};
}

void CheckFrameSize(const VideoFormat& format, bool display_drawn) {
    if (!FitsColumnBuffers(FilterGeometry(format))) {
        throw SizeError(format, "has " + std::to_string(format.height) + " rows; the filter takes at most " +
                                    std::to_string(kMaxRows));
    }
    if (format.width > kMaxFrameWidth) {
        throw SizeError(format, "is " + std::to_string(format.width) + " pixels wide; this host takes at most " +
                                    std::to_string(kMaxFrameWidth));
    }
    if (display_drawn && !FitsCombMap(FilterGeometry(format))) {
        const int64_t slots = int64_t{format.height - 1} * format.width + format.width;
        throw SizeError(format, "is too large for the judgement display: it needs " + std::to_string(slots) +
                                    " pixels of the comb map, which holds " + std::to_string(kCombMapSlots));
    }
}

}  // namespace medianfilter::host
