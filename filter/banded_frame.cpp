#include "filter/banded_frame.h"

#include "filter/band_sweep.h"
#include "filter/frame_steps.h"
#include "filter/interlace_judgement.h"

namespace medianfilter {
namespace {

struct BandCounts {
    int32_t comb = 0;
    int32_t bob = 0;
};

// What one sweep of the judgement counts.
struct CountsWanted {
    bool comb;
    bool bob;
};

BandCounts CountInBands(const FilterState& state, WorkBuffers& buffers, const BandBuffers& bands,
                        const FrameGeometry& geometry, BandedFrameRows& rows, CountsWanted wanted) {
    BandCounts counts;
    BandSweep sweep(geometry, bands, rows);
    while (sweep.Next()) {
        const CombCountBandJob job{sweep.source(), sweep.band(), state.comb_level, &buffers};
        if (wanted.comb) {
            counts.comb += state.kernels.count_combs_band(job);
        }
        if (wanted.bob) {
            counts.bob += state.kernels.bob_count_band(job);
        }
    }
    return counts;
}

// The judgement as JudgeInterlace gives it for a frame with no display.
Judgement JudgeInBands(const FilterState& state, WorkBuffers& buffers, const BandBuffers& bands,
                       const LiveSettings& settings, const FrameGeometry& geometry, BandedFrameRows& rows,
                       FrameReport* report, StreamOutcome expected) {
    Judgement judgement;
    const int32_t* checkboxes = settings.checkbox_values;
    if (!IsOn(checkboxes, kCheckInterlace)) {
        return judgement;
    }
    const bool two_pass = IsOn(checkboxes, kCheckTwoPass);
    // A frame like the stream's last ones, interlaced, needs the bob count
    // too: it costs less in the same sweep than in one of its own.
    const bool bob_along = two_pass && expected != StreamOutcome::kProgressive;
    BandCounts counts = CountInBands(state, buffers, bands, geometry, rows, CountsWanted{true, bob_along});
    if (report != nullptr) {
        report->judged = true;
        report->comb_count = counts.comb;
    }
    if (counts.comb <= CombCountLimit(settings.slider_values)) {
        return judgement;
    }
    judgement.interlaced = true;
    if (!two_pass) {
        return judgement;
    }
    if (!bob_along) {
        counts.bob = CountInBands(state, buffers, bands, geometry, rows, CountsWanted{false, true}).bob;
    }
    if (counts.bob > BobCountLimit(settings.slider_values)) {
        judgement.interlaced = false;
        judgement.overturned = true;
    }
    if (report != nullptr) {
        report->bob_checked = true;
        report->bob_count = counts.bob;
    }
    return judgement;
}

int64_t PassInBands(const FilterState& state, WorkBuffers& buffers, const BandBuffers& bands,
                    const LiveSettings& settings, const FrameGeometry& geometry, BandedFrameRows& rows,
                    bool field_mode) {
    const MedianWindow window = IsOn(settings.checkbox_values, kCheckWindow3x3) ? kSquareWindow : kCrossWindow;
    const MedianPassBandKernel kernel = state.kernels.median_pass_band[window][field_mode ? kFieldRows : kAdjacentRows];
    int64_t replaced = 0;
    BandSweep sweep(geometry, bands, rows);
    while (sweep.Next()) {
        replaced += kernel(MedianPassBandJob{sweep.source(), sweep.target(), sweep.band(), state.median_threshold,
                                             &buffers});
        rows.Take(sweep.band().first_row, sweep.band().end_row, sweep.BandRowsOf(sweep.source()),
                  sweep.BandRowsOf(sweep.target()));
    }
    return replaced;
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
    const Judgement judgement = JudgeInBands(state, buffers, bands, settings, geometry, rows, report, expected);
    RecordOutcome(buffers.stream_hint, key, OutcomeOf(judgement));
    const bool field_wanted = judgement.interlaced || mode_choice == PassModeChoice::kAlwaysField;
    const bool field_mode = StepsByField(geometry, field_wanted);
    if (report != nullptr) {
        report->interlaced = judgement.interlaced;
        report->field_mode = field_mode;
    }
    RecordPass(report, 0, PassInBands(state, buffers, bands, settings, geometry, rows, field_mode));
}

}  // namespace medianfilter
