/*
 * Turns raw slider and checkbox values into the numbers the kernels work with, and fills the
 * kernel table of the state. The derived parameters and the table are set independently, so either
 * can come first. The two count limits are returned rather than stored in the state.
 */
#include "filter/filter_state.h"

namespace medianfilter {
namespace {

// Setting values are taken as they come, unchecked; a product that leaves the
// 32-bit range wraps rather than being undefined.
int32_t WrappingProduct(int32_t value, int32_t scale) {
    // Unsigned multiplication wraps by definition: 1073741824 times 4 is 2 to the power 32 and
    // gives 0. Negative values within range still come out right, as -3 times 4 gives -12.
    return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(scale));
}

}  // namespace

void ComputeDerivedParameters(FilterState& state, const int32_t* slider_values, const int32_t* checkbox_values) {
    const int32_t threshold = slider_values[kSliderThreshold];
    state.median_threshold = WrappingProduct(threshold, kMedianThresholdScale);
    // Taken over unscaled and unchecked, so zero or a negative number reaches the user of the
    // state.
    state.pass_count = slider_values[kSliderPasses];
    state.comb_level = WrappingProduct(slider_values[kSliderInterLevel], kCombLevelScale);
    state.temporal_threshold = WrappingProduct(threshold, kTemporalThresholdScale);
    if (IsOn(checkbox_values, kCheckWindow3x3)) {
        // Replaces the value set just above; the 3x3 window uses its own scale on the same slider.
        state.temporal_threshold = WrappingProduct(threshold, kTemporalThresholdScale3x3);
    }
}

void ChooseKernels(FilterState& state, CpuLevel cap) {
    state.kernels = SelectKernels(cap);
}

bool KernelsChosen(const FilterState& state) {
    // One entry stands for the whole table, so the state must start out zeroed for this to be
    // false before ChooseKernels.
    return state.kernels.count_combs != nullptr;
}

int32_t CombCountLimit(const int32_t* slider_values) {
    return WrappingProduct(slider_values[kSliderInterCount], kCombCountLimitScale);
}

int32_t BobCountLimit(const int32_t* slider_values) {
    return WrappingProduct(slider_values[kSliderInterCount2], kBobCountLimitScale);
}

}  // namespace medianfilter
