#include "host/snapshot_maker.h"

#include <algorithm>

#include "host/clip_frame_services.h"
#include "host/host_error.h"
#include "host/snapshot_png.h"

namespace medianfilter::host {
namespace {

HostError NoSuchFrame(const SnapshotRequest& request, int64_t frames_in_clip) {
    return HostError("snapshot '" + request.path + "': the clip has no frame " + std::to_string(request.frame_index) +
                     " (it has " + std::to_string(frames_in_clip) + " frames, numbered from 0)");
}

}  // namespace

// Works on a copy, so the caller's settings keep their own values for these two boxes.
FilterSettings DisplaySettings(const FilterSettings& settings) {
    FilterSettings display = settings;
    display.checkbox_values[kCheckInterlace] = kCheckboxOn;
    display.checkbox_values[kCheckShowJudgement] = kCheckboxOn;
    return display;
}

// The order must match the panels that TakeWanted lists.
std::vector<std::vector<std::string>> PanelLabels(bool judged_interlaced) {
    return {{"before"}, {"after"}, {"judgement", judged_interlaced ? "interlaced" : "progressive"}};
}

SnapshotMaker::SnapshotMaker(const FilterSettings& settings, const SnapshotView& view,
                             std::vector<SnapshotRequest> requests, std::optional<int64_t> known_frame_count)
    : view_(view), requests_(std::move(requests)) {
    // Checked before the files are opened, so a bad frame number neither creates nor touches one.
    if (known_frame_count) {
        for (const SnapshotRequest& request : requests_) {
            if (request.frame_index >= *known_frame_count) {
                throw NoSuchFrame(request, *known_frame_count);
            }
        }
    }
    files_.reserve(requests_.size());
    for (const SnapshotRequest& request : requests_) {
        // If a later path fails to open, the files already in the vector are destroyed and those
        // made here are removed again.
        files_.emplace_back(request.path, "snapshot");
    }
    // Without requests the filter stays unset; RenderDisplay is reached only through a matching
    // request.
    if (!requests_.empty()) {
        display_filter_ =
            std::make_unique<FilterInstance>(DisplaySettings(settings), view.geometry, CombMapNeed::kNeeded);
    }
}

bool SnapshotMaker::Wants(int64_t frame_index) const {
    return std::any_of(requests_.begin(), requests_.end(),
                       [frame_index](const SnapshotRequest& request) { return request.frame_index == frame_index; });
}

SnapshotMaker::Display SnapshotMaker::RenderDisplay(const FrameNeighbourhood& neighbourhood,
                                                    const FrameBuffers& filtered) {
    const PixelPicture& input = neighbourhood.current->Image();
    display_current_ = input;
    display_work_.resize(input.size());
    FrameBuffers frame{display_current_.data(), display_work_.data(), filtered.geometry, filtered.frame_index,
                       filtered.frame_count};
    ClipFrameServices previewing(neighbourhood, kPreviewing);
    FrameReport report;
    display_filter_->Process(frame, previewing, &report);
    return Display{frame.current_image, report.interlaced};
}

void SnapshotMaker::TakeWanted(const FrameNeighbourhood& frame, const FrameBuffers& filtered) {
    std::optional<Display> display;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        if (requests_[i].frame_index != frame.current->index()) {
            continue;
        }
        // Rendered at the first match only, so several requests for one frame share the result and
        // other frames cost nothing.
        if (!display) {
            display = RenderDisplay(frame, filtered);
        }
        const std::vector<std::vector<std::string>> labels = PanelLabels(display->interlaced);
        const std::vector<SnapshotPanel> panels = {{frame.current->Image().data(), labels[0]},
                                                   {filtered.current_image, labels[1]},
                                                   {display->image, labels[2]}};
        ReservedFile& file = files_[i];
        WritePanelsPng(file.Rewrite(), file.path(), view_.geometry, panels, view_.range);
        // Comes after the write, so an exception there leaves the file unmarked and the destructor
        // removes it if it was made here.
        file.MarkWritten();
    }
}

void SnapshotMaker::CheckAllTaken(int64_t frames_in_clip) const {
    for (const SnapshotRequest& request : requests_) {
        // Frames count from 0, so index 10 is already missing from a clip of 10.
        if (request.frame_index >= frames_in_clip) {
            throw NoSuchFrame(request, frames_in_clip);
        }
    }
}

}  // namespace medianfilter::host
