#include "host/snapshot_maker.h"

#include <algorithm>

#include "host/clip_frame_services.h"
#include "host/host_error.h"
#include "host/snapshot_png.h"

namespace medianfilter::host {

FilterSettings DisplaySettings(const FilterSettings& settings) {
    FilterSettings display = settings;
    display.checkbox_values[kCheckInterlace] = kCheckboxOn;
    display.checkbox_values[kCheckShowJudgement] = kCheckboxOn;
    return display;
}

SnapshotMaker::SnapshotMaker(const FilterSettings& settings, const FrameGeometry& geometry,
                             std::vector<SnapshotRequest> requests)
    : requests_(std::move(requests)) {
    if (!requests_.empty()) {
        display_filter_ = std::make_unique<FilterInstance>(DisplaySettings(settings), geometry, CombMapNeed::kNeeded);
    }
}

const Pixel* SnapshotMaker::RenderDisplay(const FrameWindow& window, const FrameBuffers& filtered) {
    const std::vector<Pixel>& input = window.current().image;
    display_current_ = input;
    display_work_.resize(input.size());
    FrameBuffers frame{display_current_.data(), display_work_.data(), filtered.geometry, filtered.frame_index,
                       filtered.frame_count};
    ClipFrameServices previewing(window, kPreviewing);
    display_filter_->Process(frame, previewing, nullptr);
    return frame.current_image;
}

void SnapshotMaker::TakeWanted(const FrameWindow& window, const FrameBuffers& filtered) {
    const Pixel* display = nullptr;
    for (const SnapshotRequest& request : requests_) {
        if (request.frame_index != window.current().index) {
            continue;
        }
        if (display == nullptr) {
            display = RenderDisplay(window, filtered);
        }
        WritePanelsPng(request.path, filtered.geometry, {window.current().image.data(), filtered.current_image, display});
    }
}

void SnapshotMaker::CheckAllTaken(int64_t frames_in_clip) const {
    for (const SnapshotRequest& request : requests_) {
        if (request.frame_index >= frames_in_clip) {
            throw HostError("snapshot '" + request.path + "': the clip has no frame " +
                            std::to_string(request.frame_index) + " (it has " + std::to_string(frames_in_clip) +
                            " frames, numbered from 0)");
        }
    }
}

}  // namespace medianfilter::host
