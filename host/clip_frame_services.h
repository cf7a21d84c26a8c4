#pragma once

#include "filter/frame_services.h"
#include "host/frame_window.h"

namespace medianfilter::host {

// The answer to IsWritingOutput while the judgement display is wanted in the
// output: anything but kWritingOutput means the editor is previewing.
inline constexpr int32_t kPreviewing = 0;

// What the editor answers the filter: neighbour frames from the frame's
// neighbourhood, and whether it is writing its output or previewing.
class ClipFrameServices final : public FrameServices {
public:
    ClipFrameServices(const FrameNeighbourhood& frame, int32_t writing_output_answer)
        : frame_(frame), writing_output_answer_(writing_output_answer) {}

    const Pixel* GetFrameImage(int32_t frame_number) override { return frame_.ImageOf(frame_number); }
    int32_t IsWritingOutput() override { return writing_output_answer_; }

private:
    const FrameNeighbourhood& frame_;
    int32_t writing_output_answer_;
};

}  // namespace medianfilter::host
