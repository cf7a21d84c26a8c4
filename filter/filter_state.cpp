#include "filter/filter_state.h"

#include <new>

namespace medianfilter {
namespace {

// Setting values are taken as they come, unchecked; a product that leaves the
// 32-bit range wraps rather than being undefined.
int32_t WrappingProduct(int32_t value, int32_t scale) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(scale));
}

}  // namespace

void ComputeDerivedParameters(FilterState& state, const int32_t* slider_values, const int32_t* checkbox_values) {
    const int32_t threshold = slider_values[kSliderThreshold];
    state.median_threshold = WrappingProduct(threshold, kMedianThresholdScale);
    state.pass_count = slider_values[kSliderPasses];
    state.comb_level = WrappingProduct(slider_values[kSliderInterLevel], kCombLevelScale);
    state.temporal_threshold = WrappingProduct(threshold, kTemporalThresholdScale);
    if (IsOn(checkbox_values, kCheckWindow3x3)) {
        state.temporal_threshold = WrappingProduct(threshold, kTemporalThresholdScale3x3);
    }
}

void AllocateBuffers(FilterState& state) {
    ReleaseBuffers(state);
    state.comb_map = new (std::nothrow) Pixel[kCombMapSlots];
    state.line_buffer_a = new (std::nothrow) int16_t[kMaxRows];
    state.line_buffer_b = new (std::nothrow) int16_t[kMaxRows];
    if (!BuffersReady(state)) {
        ReleaseBuffers(state);
    }
}

void ReleaseBuffers(FilterState& state) {
    delete[] state.comb_map;
    delete[] state.line_buffer_a;
    delete[] state.line_buffer_b;
    state.comb_map = nullptr;
    state.line_buffer_a = nullptr;
    state.line_buffer_b = nullptr;
}

bool BuffersReady(const FilterState& state) {
    return state.comb_map != nullptr && state.line_buffer_a != nullptr && state.line_buffer_b != nullptr;
}

int32_t CombCountLimit(const int32_t* slider_values) {
    return WrappingProduct(slider_values[kSliderInterCount], kCombCountLimitScale);
}

int32_t BobCountLimit(const int32_t* slider_values) {
    return WrappingProduct(slider_values[kSliderInterCount2], kBobCountLimitScale);
}

bool FitsColumnBuffers(const FrameGeometry& geometry) {
    return geometry.height <= kMaxRows;
}

bool FitsCombMap(const FrameGeometry& geometry) {
    if (geometry.width <= 0 || geometry.height <= 0) {
        return true;
    }
    const int64_t last_slot = static_cast<int64_t>(geometry.height - 1) * geometry.stride + geometry.width;
    return geometry.stride >= geometry.width && last_slot <= kCombMapSlots;
}

}  // namespace medianfilter
