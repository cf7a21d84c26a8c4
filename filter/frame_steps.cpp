#include "filter/frame_steps.h"

#include "filter/median_pass.h"

namespace medianfilter {

bool StepsByField(const FrameGeometry& geometry, bool field_wanted) {
    return field_wanted && geometry.height >= kFieldRowStep;
}

StreamKey KeyOf(const FilterState& state, const LiveSettings& settings, const FrameGeometry& geometry) {
    return StreamKey{geometry.width,
                     geometry.height,
                     geometry.stride,
                     state.comb_level,
                     CombCountLimit(settings.slider_values),
                     BobCountLimit(settings.slider_values)};
}

StreamOutcome OutcomeOf(const Judgement& judgement) {
    if (judgement.overturned) {
        return StreamOutcome::kInterlacedOverturned;
    }
    return judgement.interlaced ? StreamOutcome::kInterlacedKept : StreamOutcome::kProgressive;
}

void RecordPass(FrameReport* report, int32_t pass, int64_t replaced) {
    if (report != nullptr) {
        if (pass < FrameReport::kMaxReportedPasses) {
            report->replaced[pass] = replaced;
        }
        report->passes_run = pass + 1;
    }
}

}  // namespace medianfilter
