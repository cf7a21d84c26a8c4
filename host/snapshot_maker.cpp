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

bool SnapshotMaker::Wants(int64_t frame_index) const {
    return std::any_of(requests_.begin(), requests_.end(),
                       [frame_index](const SnapshotRequest& request) { return request.frame_index == frame_index; });
}

const Pixel* SnapshotMaker::RenderDisplay(const FrameNeighbourhood& neighbourhood, const FrameBuffers& filtered) {
    const std::vector<Pixel>& input = neighbourhood.current->Image();
    display_current_ = input;
    display_work_.resize(input.size());
    FrameBuffers frame{display_current_.data(), display_work_.data(), filtered.geometry, filtered.frame_index,
                       filtered.frame_count};
    ClipFrameServices previewing(neighbourhood, kPreviewing);
    display_filter_->Process(frame, previewing, nullptr);
    return frame.current_image;
}

void SnapshotMaker::TakeWanted(const FrameNeighbourhood& frame, const FrameBuffers& filtered) {
    const Pixel* display = nullptr;
    for (const SnapshotRequest& request : requests_) {
        if (request.frame_index != frame.current->index()) {
            continue;
        }
        if (display == nullptr) {
            display = RenderDisplay(frame, filtered);
        }
        WritePanelsPng(request.path, filtered.geometry, {frame.current->Image().data(), filtered.current_image, display});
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
