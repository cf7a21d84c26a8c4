#pragma once

#include <array>
#include <cstdint>

#include "filter/settings.h"

namespace medianfilter::host {

// The values the host stores for the filter's sliders and checkboxes, as a
// video editor would keep them for its dialog.
struct FilterSettings {
    std::array<int32_t, kSliderCount> slider_values{};
    std::array<int32_t, kCheckboxCount> checkbox_values{};

    LiveSettings Live() const { return LiveSettings{slider_values.data(), checkbox_values.data()}; }
};

inline FilterSettings DefaultSettings() {
    FilterSettings settings;
    for (std::size_t i = 0; i < kSliders.size(); ++i) {
        settings.slider_values[i] = kSliders[i].default_value;
    }
    for (std::size_t i = 0; i < kCheckboxes.size(); ++i) {
        settings.checkbox_values[i] = kCheckboxes[i].default_value;
    }
    return settings;
}

}  // namespace medianfilter::host
