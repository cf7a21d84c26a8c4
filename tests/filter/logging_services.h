#pragma once

// A host for frame tests: a clip's frames by number, with every call noted
// in order, so that a test can require the calls a frame makes as well as
// its pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filter/frame_services.h"
#include "filter/pixel.h"
#include "tests/filter/kernel_levels.h"

namespace medianfilter::testing {

class LoggingServices final : public FrameServices {
public:
    LoggingServices(const std::vector<std::unique_ptr<PlacedImage>>& clip, int32_t writing_output)
        : clip_(clip), writing_output_(writing_output) {}
    // A frame outside the clip is answered with the first one, noted all
    // the same.
    const Pixel* GetFrameImage(int32_t frame_number) override {
        log.push_back("frame " + std::to_string(frame_number));
        const bool inside = frame_number >= 0 && frame_number < static_cast<int32_t>(clip_.size());
        return clip_[inside ? static_cast<size_t>(frame_number) : 0]->data();
    }
    int32_t IsWritingOutput() override {
        log.push_back("writing output?");
        return writing_output_;
    }
    std::vector<std::string> log;

private:
    const std::vector<std::unique_ptr<PlacedImage>>& clip_;
    int32_t writing_output_;
};

}  // namespace medianfilter::testing
