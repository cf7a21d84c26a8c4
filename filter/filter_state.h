#pragma once

#include <cstdint>

#include "filter/kernels.h"
#include "filter/settings.h"

namespace medianfilter {

// What a filter instance derives from the settings and the processor, read
// only while a frame is filtered. A plain aggregate with no constructor, so
// a static instance is constant-initialised and loading the library runs
// none of the filter's code. The scratch memory is in WorkBuffers.
struct FilterState {
    int32_t median_threshold;
    int32_t pass_count;
    int32_t comb_level;
    int32_t temporal_threshold;
    // Chosen once when the instance starts; null until then.
    KernelTable kernels;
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

// Chooses the kernels: the best level that the processor and `cap` allow.
void ChooseKernels(FilterState& state, CpuLevel cap);
bool KernelsChosen(const FilterState& state);

int32_t CombCountLimit(const int32_t* slider_values);
int32_t BobCountLimit(const int32_t* slider_values);

}  // namespace medianfilter
