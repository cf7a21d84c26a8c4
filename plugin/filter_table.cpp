#include "plugin/filter_table.h"

#include <array>
#include <cstddef>

#include "filter/settings.h"
#include "plugin/callbacks.h"

namespace medianfilter::plugin {
namespace {

constexpr uint32_t kTableFlags = 0x00080000;

// Code page 932 bytes: "メディアンフィルタ" (median filter) and
// "version 0.05 by ＰＩＱ" with full-width letters.
constexpr char kDisplayName[] = "\x83\x81\x83\x66\x83\x42\x83\x41\x83\x93\x83\x74\x83\x42\x83\x8b\x83\x5e";
constexpr char kInfoText[] = "version 0.05 by \x82\x6f\x82\x68\x82\x70";

// The host reads labels and ranges as flat arrays; they are projected here
// from the one settings table so the values exist in one place only.
template <typename Setting, std::size_t kCount>
constexpr std::array<const char*, kCount> LabelsOf(const std::array<Setting, kCount>& settings) {
    std::array<const char*, kCount> labels{};
    for (std::size_t i = 0; i < kCount; ++i) {
        labels[i] = settings[i].label;
    }
    return labels;
}

template <typename Setting, std::size_t kCount>
constexpr std::array<int32_t, kCount> ValuesOf(const std::array<Setting, kCount>& settings,
                                               int32_t Setting::*field) {
    std::array<int32_t, kCount> values{};
    for (std::size_t i = 0; i < kCount; ++i) {
        values[i] = settings[i].*field;
    }
    return values;
}

constexpr auto kSliderLabels = LabelsOf(kSliders);
constexpr auto kSliderDefaults = ValuesOf(kSliders, &SliderSetting::default_value);
constexpr auto kSliderMinimums = ValuesOf(kSliders, &SliderSetting::minimum);
constexpr auto kSliderMaximums = ValuesOf(kSliders, &SliderSetting::maximum);
constexpr auto kCheckboxLabels = LabelsOf(kCheckboxes);
constexpr auto kCheckboxDefaults = ValuesOf(kCheckboxes, &CheckboxSetting::default_value);

// Constant-initialised: loading the library runs no code to build it.
constinit FilterTable g_filter_table = {
    .table_flags = kTableFlags,
    .reserved_4 = 0,
    .reserved_8 = 0,
    .display_name = kDisplayName,
    .slider_count = kSliderCount,
    .slider_labels = kSliderLabels.data(),
    .slider_defaults = kSliderDefaults.data(),
    .slider_minimums = kSliderMinimums.data(),
    .slider_maximums = kSliderMaximums.data(),
    .checkbox_count = kCheckboxCount,
    .checkbox_labels = kCheckboxLabels.data(),
    .checkbox_defaults = kCheckboxDefaults.data(),
    .proc_callback = FilterProc,
    .init_callback = FilterInit,
    .exit_callback = FilterExit,
    .update_callback = FilterUpdate,
    .reserved_64 = 0,
    .slider_values = nullptr,
    .checkbox_values = nullptr,
    .reserved_76 = 0,
    .reserved_80 = 0,
    .info_text = kInfoText,
    .reserved_88 = 0,
    .reserved_92 = 0,
    .host_services = nullptr,
    .reserved_tail = {},
};

}  // namespace

FilterTable* TheFilterTable() {
    return &g_filter_table;
}

}  // namespace medianfilter::plugin
