#pragma once

#include <cstdint>

#include "filter/limits.h"
#include "filter/pixel.h"
#include "filter/settings.h"

namespace medianfilter {

// Derived parameters and working buffers shared by every frame. A plain
// aggregate with no constructor, so a static instance is constant-initialised
// and loading the library runs none of the filter's code.
struct FilterState {
    int32_t median_threshold;
    int32_t pass_count;
    int32_t comb_level;
    int32_t temporal_threshold;
    Pixel* comb_map;
    int16_t* line_buffer_a;
    int16_t* line_buffer_b;
    int16_t column_diff[kMaxRows];
};

inline constexpr int32_t kMedianThresholdScale = 10;
inline constexpr int32_t kCombLevelScale = 15;
inline constexpr int32_t kTemporalThresholdScale = 3;
inline constexpr int32_t kTemporalThresholdScale3x3 = 6;
inline constexpr int32_t kCombCountLimitScale = 10;
inline constexpr int32_t kBobCountLimitScale = 170;

// Recomputes the four derived parameters from the host's current values.
// The values are used as they are, with no clamping.
void ComputeDerivedParameters(FilterState& state, const int32_t* slider_values, const int32_t* checkbox_values);

// Allocates comb_map and the two line buffers (contents unspecified).
// On failure nothing stays allocated and BuffersReady is false.
void AllocateBuffers(FilterState& state);
void ReleaseBuffers(FilterState& state);
bool BuffersReady(const FilterState& state);

int32_t CombCountLimit(const int32_t* slider_values);
int32_t BobCountLimit(const int32_t* slider_values);

// Whether a frame of this geometry fits the column buffers at all, and
// whether its comb magnitudes fit comb_map for the judgement display.
bool FitsColumnBuffers(const FrameGeometry& geometry);
bool FitsCombMap(const FrameGeometry& geometry);

}  // namespace medianfilter
