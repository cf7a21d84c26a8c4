#pragma once

#include <cstdint>

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/interlace_judgement.h"
#include "filter/stream_hint.h"

namespace medianfilter {

// The steps that a frame goes through whether it is filtered whole or band
// by band, so that both ways report and guess alike.

// A single-row frame has no field to step through; it is copied as a
// progressive one.
bool StepsByField(const FrameGeometry& geometry, bool field_wanted);

// What the stream's last frame says about this one, and what this one
// will say about the next.
StreamKey KeyOf(const FilterState& state, const LiveSettings& settings, const FrameGeometry& geometry);
StreamOutcome OutcomeOf(const Judgement& judgement);

void RecordPass(FrameReport* report, int32_t pass, int64_t replaced);

}  // namespace medianfilter
