#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "filter/frame_services.h"
#include "host/filter_instance.h"
#include "host/frame_window.h"
#include "host/options.h"
#include "host/preview_colour.h"
#include "host/reserved_file.h"

namespace medianfilter::host {

// What a snapshot shows of the stream: the frame size and how its samples
// meet the screen.
struct SnapshotView {
    FrameGeometry geometry;
    SampleRange range = SampleRange::kVideo;
};

// Takes the snapshots asked for: the frame as it came, the result, and the
// judgement display, each labelled. The display comes from a filter
// instance of its own, run on a copy of the frame, so the result written
// out is not touched.
class SnapshotMaker {
public:
    // Opens every snapshot file at once, so that one that cannot be made
    // stops the run before its first frame. Throws HostError for that, and
    // for a frame beyond the end of an input whose length is known.
    SnapshotMaker(const FilterSettings& settings, const SnapshotView& view, std::vector<SnapshotRequest> requests,
                  std::optional<int64_t> known_frame_count);

    // Whether any snapshot is of this frame.
    bool Wants(int64_t frame_index) const;

    // Writes every snapshot asked of the frame's current picture, given the
    // filter's result. Throws HostError when one cannot be written.
    void TakeWanted(const FrameNeighbourhood& frame, const FrameBuffers& filtered);

    // Throws HostError naming the first snapshot whose frame the clip did
    // not have.
    void CheckAllTaken(int64_t frames_in_clip) const;

private:
    struct Display {
        const Pixel* image;
        bool interlaced;
    };
    Display RenderDisplay(const FrameNeighbourhood& frame, const FrameBuffers& filtered);

    SnapshotView view_;
    std::vector<SnapshotRequest> requests_;
    std::vector<ReservedFile> files_;  // one per request, in the same order
    std::unique_ptr<FilterInstance> display_filter_;
    PixelPicture display_current_;
    PixelPicture display_work_;
};

// The settings of the display run: the caller's, with the judgement and its
// display on, so the panel shows what the judgement finds even where the
// output was filtered without it.
FilterSettings DisplaySettings(const FilterSettings& settings);

// The labels of the three panels, top line first.
std::vector<std::vector<std::string>> PanelLabels(bool judged_interlaced);

}  // namespace medianfilter::host
