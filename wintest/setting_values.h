/*
 * Holds one set of slider and checkbox values and derives variants from it, with the filter's own
 * defaults as a starting point.
 */
#pragma once

#include <array>
#include <cstdint>

#include "filter/settings.h"
#include "tests/plugin/expected_table.h"

namespace wintest {

// The values a host keeps for the five sliders and five checkboxes.
struct SettingValues {
    std::array<int32_t, medianfilter::kSliderCount> sliders;
    std::array<int32_t, medianfilter::kCheckboxCount> checkboxes;

    // Returns a changed copy, so calls can be chained and kDefaultSettings stays as it is. The
    // index is not checked and must be below kSliderCount.
    constexpr SettingValues WithSlider(int32_t index, int32_t value) const {
        SettingValues changed = *this;
        changed.sliders[index] = value;
        return changed;
    }
    constexpr SettingValues WithCheckbox(int32_t index, int32_t value) const {
        SettingValues changed = *this;
        changed.checkboxes[index] = value;
        return changed;
    }
};

inline constexpr SettingValues kDefaultSettings{medianfilter::DefaultSettings().slider_values,
                                                medianfilter::DefaultSettings().checkbox_values};

}  // namespace wintest
