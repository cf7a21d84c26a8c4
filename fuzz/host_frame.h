#pragma once

#include <array>
#include <memory>
#include <vector>

#include "filter/pixel.h"
#include "fuzz/frame_plan.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/host_image.h"

namespace medianfilter::fuzz {

using NeighbourImages = std::array<std::vector<Pixel>, FuzzServices::kAnsweredRequests>;

// The host's images for one frame, shared by the runs of every kernel
// level: each run filters its own copies of original and stale_work.
struct HostFrame {
    FramePlan plan;
    std::vector<Pixel> original;    // current_image as handed in
    std::vector<Pixel> stale_work;  // work_image as handed in: whatever the host left there
    // The images the host hands out for the first and the second request;
    // drawn only when the filter may ask for them.
    NeighbourImages neighbours;
    std::unique_ptr<PoisonedImage> poisoned;
};

HostFrame DrawHostFrame(FuzzInput& input, const FramePlan& plan, bool neighbours_wanted);

}  // namespace medianfilter::fuzz
