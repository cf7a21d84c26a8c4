#pragma once

#include <cstdint>

#include "filter/pixel.h"

namespace medianfilter {

// The answer of IsWritingOutput while the host writes its output.
inline constexpr int32_t kWritingOutput = 1;

// The two services the filter asks of its host, for the frame in hand.
class FrameServices {
public:
    // The image of frame frame_number of the clip, laid out like the current
    // frame and valid until the frame is done. Asked also for numbers just
    // outside the clip; the answer for those is never read.
    virtual const Pixel* GetFrameImage(int32_t frame_number) = 0;
    // 1 while the host writes its output; any other answer means previewing.
    virtual int32_t IsWritingOutput() = 0;

protected:
    ~FrameServices() = default;
};

// One frame as the host hands it over. current_image and work_image are the
// host's two buffers; the sequence exchanges them, and on return
// current_image holds the result.
struct FrameBuffers {
    Pixel* current_image;
    Pixel* work_image;
    FrameGeometry geometry;
    int32_t frame_index;
    int32_t frame_count;
};

}  // namespace medianfilter
