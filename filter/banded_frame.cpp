#include "filter/banded_frame.h"

#include "filter/band_sweep.h"
#include "filter/frame_steps.h"
#include "filter/interlace_judgement.h"

namespace medianfilter {
namespace {

// What one sweep of the bands does: the judgement's counts it is asked
// for, and the median pass in the mode given, if any.
struct SweepWork {
    bool comb;
    bool bob;
    bool pass;
    bool field_pass;
};

struct SweepResult {
    int32_t comb = 0;
    int32_t bob = 0;
    int64_t replaced = 0;
};

MedianPassBandKernel PassKernel(const FilterState& state, const LiveSettings& settings, bool field_mode) {
    const MedianWindow window = IsOn(settings.checkbox_values, kCheckWindow3x3) ? kSquareWindow : kCrossWindow;
    return state.kernels.median_pass_band[window][field_mode ? kFieldRows : kAdjacentRows];
}

SweepResult SweepBands(const FilterState& state, WorkBuffers& buffers, const BandBuffers& bands,
                       const LiveSettings& settings, const FrameGeometry& geometry, BandedFrameRows& rows,
                       const SweepWork& work) {
    SweepResult result;
    const MedianPassBandKernel pass = PassKernel(state, settings, work.field_pass);
    BandSweep sweep(geometry, bands, rows);
    while (sweep.Next()) {
        const CombCountBandJob job{sweep.source(), sweep.band(), state.comb_level, &buffers};
        if (work.comb) {
            result.comb += state.kernels.count_combs_band(job);
        }
        if (work.bob) {
            result.bob += state.kernels.bob_count_band(job);
        }
        if (work.pass) {
            result.replaced += pass(
                MedianPassBandJob{sweep.source(), sweep.target(), sweep.band(), state.median_threshold, &buffers});
            rows.Take(sweep.band().first_row, sweep.band().end_row, sweep.BandRowsOf(sweep.source()),
                      sweep.BandRowsOf(sweep.target()));
        }
    }
    return result;
}

// The judgement as JudgeInterlace gives it for a frame with no display,
// from the first sweep's counts; the bob count sweeps on its own where the
// first sweep did not count it and this frame needs it.
Judgement JudgeFromCounts(const FilterState& state, WorkBuffers& buffers, const BandBuffers& bands,
                          const LiveSettings& settings, const FrameGeometry& geometry, BandedFrameRows& rows,
                          const SweepWork& first_sweep, const SweepResult& counted, FrameReport* report) {
    Judgement judgement;
    if (!first_sweep.comb) {
        return judgement;
    }
    if (report != nullptr) {
        report->judged = true;
        report->comb_count = counted.comb;
    }
    if (counted.comb <= CombCountLimit(settings.slider_values)) {
        return judgement;
    }
    judgement.interlaced = true;
    if (!IsOn(settings.checkbox_values, kCheckTwoPass)) {
        return judgement;
    }
    constexpr SweepWork kBobAlone{false, true, false, false};
    const int32_t bob_count =
        first_sweep.bob ? counted.bob : SweepBands(state, buffers, bands, settings, geometry, rows, kBobAlone).bob;
    if (bob_count > BobCountLimit(settings.slider_values)) {
        judgement.interlaced = false;
        judgement.overturned = true;
    }
    if (report != nullptr) {
        report->bob_checked = true;
        report->bob_count = bob_count;
    }
    return judgement;
}

// The first sweep runs the judgement's counts and the pass that the
// stream's last frames say this one will need, so that a frame like them
// is decoded once; the bob count joins it where those frames needed one.
SweepWork FirstSweep(const LiveSettings& settings, const FrameGeometry& geometry, StreamOutcome expected,
                     PassModeChoice mode_choice) {
    const int32_t* checkboxes = settings.checkbox_values;
    const bool judging = IsOn(checkboxes, kCheckInterlace);
    const bool always_field = mode_choice == PassModeChoice::kAlwaysField;
    const bool field_expected = always_field || (judging && expected == StreamOutcome::kInterlacedKept);
    return SweepWork{judging, judging && IsOn(checkboxes, kCheckTwoPass) && expected != StreamOutcome::kProgressive,
                     true, StepsByField(geometry, field_expected)};
}

}  // namespace

bool FiltersInBands(const FilterState& state, const WorkBuffers& buffers, const LiveSettings& settings,
                    const FrameGeometry& geometry) {
    const int32_t* checkboxes = settings.checkbox_values;
    const bool display = IsOn(checkboxes, kCheckInterlace) && IsOn(checkboxes, kCheckShowJudgement);
    return KernelsChosen(state) && state.pass_count == 1 && !IsOn(checkboxes, kCheckUseNeighbours) && !display &&
           geometry.width > 0 && geometry.height > 0 && geometry.stride >= geometry.width &&
           Serves(buffers, geometry, CombMapNeed::kNotNeeded);
}

void ProcessFrameInBands(const FilterState& state, WorkBuffers& buffers, const BandBuffers& bands,
                         const LiveSettings& settings, const FrameGeometry& geometry, BandedFrameRows& rows,
                         FrameReport* report, PassModeChoice mode_choice) {
    const StreamKey key = KeyOf(state, settings, geometry);
    const StreamOutcome expected = ExpectedOutcome(buffers.stream_hint, key);
    const SweepWork first_sweep = FirstSweep(settings, geometry, expected, mode_choice);
    const SweepResult swept = SweepBands(state, buffers, bands, settings, geometry, rows, first_sweep);
    const Judgement judgement =
        JudgeFromCounts(state, buffers, bands, settings, geometry, rows, first_sweep, swept, report);
    RecordOutcome(buffers.stream_hint, key, OutcomeOf(judgement));
    const bool field_wanted = judgement.interlaced || mode_choice == PassModeChoice::kAlwaysField;
    const bool field_mode = StepsByField(geometry, field_wanted);
    if (report != nullptr) {
        report->interlaced = judgement.interlaced;
        report->field_mode = field_mode;
    }
    int64_t replaced = swept.replaced;
    if (field_mode != first_sweep.field_pass) {
        const SweepWork pass_alone{false, false, true, field_mode};
        replaced = SweepBands(state, buffers, bands, settings, geometry, rows, pass_alone).replaced;
    }
    RecordPass(report, 0, replaced);
}

}  // namespace medianfilter
