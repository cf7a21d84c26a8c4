#include "filter/frame_sequence.h"

#include <utility>

#include "filter/interlace_judgement.h"
#include "filter/median_pass.h"

namespace medianfilter {
namespace {

bool InsideClip(const FrameBuffers& frame, int32_t frame_number) {
    return frame_number >= 0 && frame_number < frame.frame_count;
}

void ExchangeBuffers(FrameBuffers& frame) {
    std::swap(frame.current_image, frame.work_image);
}

void RunPasses(FilterState& state, const LiveSettings& settings, FrameBuffers& frame, bool interlaced,
               const NeighbourFrames& neighbours, FrameReport* report) {
    for (int32_t pass = 0; pass < state.pass_count; ++pass) {
        const MedianPassImages images{frame.current_image, frame.work_image, neighbours.prev_image,
                                      neighbours.next_image};
        const int64_t replaced = MedianPass(state, settings.checkbox_values, frame.geometry, interlaced, images);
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
    const int32_t before = frame.frame_index - 1;
    const int32_t after = frame.frame_index + 1;
    const Pixel* prev_image = services.GetFrameImage(before);
    const Pixel* next_image = services.GetFrameImage(after);
    int32_t prev_number = before;
    if (before < 0) {
        prev_image = next_image;
        prev_number = after;
    }
    int32_t next_number = after;
    if (after >= frame.frame_count) {
        next_image = prev_image;
        next_number = prev_number;
    }
    if (!InsideClip(frame, prev_number) || !InsideClip(frame, next_number)) {
        return NeighbourFrames{};
    }
    return NeighbourFrames{prev_image, next_image};
}

void ProcessFrame(FilterState& state, const LiveSettings& settings, FrameBuffers& frame, FrameServices& services,
                  FrameReport* report) {
    if (!BuffersReady(state) || !FitsColumnBuffers(frame.geometry)) {
        if (report != nullptr) {
            report->passed_through = true;
        }
        return;
    }
    NeighbourFrames neighbours;
    if (IsOn(settings.checkbox_values, kCheckUseNeighbours)) {
        neighbours = SelectNeighbourFrames(frame, services);
    }
    const Judgement judgement = JudgeInterlace(state, settings, frame, services, report);
    if (report != nullptr) {
        report->interlaced = judgement.interlaced;
        report->display_shown = judgement.show_judgement;
        report->passed_through = judgement.beyond_comb_map;
    }
    if (judgement.beyond_comb_map) {
        return;
    }
    if (judgement.show_judgement) {
        ExchangeBuffers(frame);
        return;
    }
    RunPasses(state, settings, frame, judgement.interlaced, neighbours, report);
}

}  // namespace medianfilter
