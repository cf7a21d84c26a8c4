#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filter/frame_services.h"
#include "host/filter_instance.h"
#include "host/frame_window.h"
#include "host/options.h"

namespace medianfilter::host {

// Takes the snapshots asked for: the frame as it came, the result, and the
// judgement display. The display comes from a filter instance of its own,
// run on a copy of the frame, so the result written out is not touched.
class SnapshotMaker {
public:
    SnapshotMaker(const FilterSettings& settings, const FrameGeometry& geometry, std::vector<SnapshotRequest> requests);

    // Whether any snapshot is of this frame.
    bool Wants(int64_t frame_index) const;

    // Writes every snapshot asked of the frame's current picture, given the
    // filter's result. Throws HostError when one cannot be written.
    void TakeWanted(const FrameNeighbourhood& frame, const FrameBuffers& filtered);

    // Throws HostError naming the first snapshot whose frame the clip did
    // not have.
    void CheckAllTaken(int64_t frames_in_clip) const;

private:
    const Pixel* RenderDisplay(const FrameNeighbourhood& frame, const FrameBuffers& filtered);

    std::vector<SnapshotRequest> requests_;
    std::unique_ptr<FilterInstance> display_filter_;
    std::vector<Pixel> display_current_;
    std::vector<Pixel> display_work_;
};

// The settings of the display run: the caller's, with the judgement and its
// display on, so the panel shows what the judgement finds even where the
// output was filtered without it.
FilterSettings DisplaySettings(const FilterSettings& settings);

}  // namespace medianfilter::host
