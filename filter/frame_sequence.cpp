#include "filter/frame_sequence.h"

#include <utility>

#include "filter/interlace_judgement.h"
#include "filter/median_pass.h"

namespace medianfilter {
namespace {

bool InsideClip(const FrameBuffers& frame, int64_t frame_number) {
    return frame_number >= 0 && frame_number < frame.frame_count;
}

// The number the host is asked for: the neighbour's own number, wrapped to
// 32 bits only at the very ends of the range, where it lies outside any clip.
int32_t RequestedNumber(int64_t frame_number) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(frame_number)));
}

// A frame whose rows overlap reaches outside the host's images; one with no
// pixel reads nothing and goes through the sequence as usual.
bool HasOverlappingRows(const FrameGeometry& geometry) {
    return geometry.width > 0 && geometry.height > 0 && geometry.stride < geometry.width;
}

void ExchangeBuffers(FrameBuffers& frame) {
    std::swap(frame.current_image, frame.work_image);
}

void MarkPassedThrough(FrameReport* report) {
    if (report != nullptr) {
        report->passed_through = true;
    }
}

// A single-row frame has no field to step through; it is copied as a
// progressive one.
bool StepsByField(const FrameGeometry& geometry, bool field_wanted) {
    return field_wanted && geometry.height >= kFieldRowStep;
}

MedianPassKernel ChoosePassKernel(const FilterState& state, const LiveSettings& settings, const FrameGeometry& geometry,
                                  bool field_wanted, const NeighbourFrames& neighbours) {
    const bool square = IsOn(settings.checkbox_values, kCheckWindow3x3);
    const bool field = StepsByField(geometry, field_wanted);
    const bool gate = IsOn(settings.checkbox_values, kCheckUseNeighbours) && neighbours.prev_image != nullptr;
    return state.kernels.median_pass[square ? kSquareWindow : kCrossWindow][field ? kFieldRows : kAdjacentRows]
                                    [gate ? kWithGate : kNoGate];
}

void RunPasses(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings, FrameBuffers& frame,
               bool field_wanted, const NeighbourFrames& neighbours, FrameReport* report) {
    const MedianPassKernel kernel = ChoosePassKernel(state, settings, frame.geometry, field_wanted, neighbours);
    for (int32_t pass = 0; pass < state.pass_count; ++pass) {
        const MedianPassJob job{frame.current_image,      frame.work_image,        neighbours.prev_image,
                                neighbours.next_image,    frame.geometry,          state.median_threshold,
                                state.temporal_threshold, &buffers};
        const int64_t replaced = kernel(job);
        ExchangeBuffers(frame);
        if (report != nullptr) {
            if (pass < FrameReport::kMaxReportedPasses) {
                report->replaced[pass] = replaced;
            }
            report->passes_run = pass + 1;
        }
    }
}

}  // namespace

NeighbourFrames SelectNeighbourFrames(const FrameBuffers& frame, FrameServices& services) {
    const int64_t before = static_cast<int64_t>(frame.frame_index) - 1;
    const int64_t after = static_cast<int64_t>(frame.frame_index) + 1;
    const Pixel* prev_image = services.GetFrameImage(RequestedNumber(before));
    const Pixel* next_image = services.GetFrameImage(RequestedNumber(after));
    int64_t prev_number = before;
    if (before < 0) {
        prev_image = next_image;
        prev_number = after;
    }
    int64_t next_number = after;
    if (after >= frame.frame_count) {
        next_image = prev_image;
        next_number = prev_number;
    }
    if (!InsideClip(frame, prev_number) || !InsideClip(frame, next_number) || prev_image == nullptr ||
        next_image == nullptr) {
        return NeighbourFrames{};
    }
    return NeighbourFrames{prev_image, next_image};
}

void ProcessFrame(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings, FrameBuffers& frame,
                  FrameServices& services, FrameReport* report, PassModeChoice mode_choice) {
    if (!KernelsChosen(state) || HasOverlappingRows(frame.geometry) || !Ensure(buffers, frame.geometry)) {
        MarkPassedThrough(report);
        return;
    }
    NeighbourFrames neighbours;
    if (IsOn(settings.checkbox_values, kCheckUseNeighbours)) {
        neighbours = SelectNeighbourFrames(frame, services);
    }
    const Judgement judgement = JudgeInterlace(state, buffers, settings, frame, services, report);
    const bool field_wanted = judgement.interlaced || mode_choice == PassModeChoice::kAlwaysField;
    if (report != nullptr) {
        report->interlaced = judgement.interlaced;
        report->display_shown = judgement.show_judgement;
        report->passed_through = judgement.comb_map_unavailable;
        report->field_mode = !judgement.comb_map_unavailable && StepsByField(frame.geometry, field_wanted);
    }
    if (judgement.comb_map_unavailable) {
        return;
    }
    if (judgement.show_judgement) {
        ExchangeBuffers(frame);
        return;
    }
    RunPasses(state, buffers, settings, frame, field_wanted, neighbours, report);
}

}  // namespace medianfilter
