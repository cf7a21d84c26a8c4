/*
 * Translates between the filter's integer settings and the doubles in 0..1 that frei0r exchanges,
 * and supplies the names and explanations of the parameters. A parameter index is first looked up
 * in kParameters, whose entry says which settings table to read and at which position. The
 * explanation texts are the only state; the conversions depend on their arguments alone.
 */
#include "frei0r/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace medianfilter::frei0r {
namespace {

constexpr double kBooleanThreshold = 0.5;
constexpr double kParameterOn = 1.0;
constexpr double kParameterOff = 0.0;

std::string FormattedValue(double value) {
    // %g writes at most 13 characters for a finite double, as in -1.23457e-308, so the text is not
    // cut short.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string SliderExplanation(const SliderSetting& slider) {
    return std::string(slider.help) + "; 0..1 maps to " + std::to_string(slider.minimum) + ".." +
           std::to_string(slider.maximum) + " in whole steps, default " +
           FormattedValue(SliderToParameter(slider, slider.default_value));
}

std::string CheckboxExplanation(const CheckboxSetting& checkbox) {
    return std::string(checkbox.help) + "; default " + (checkbox.default_value == kCheckboxOn ? "on" : "off");
}

std::string Explanation(const Parameter& parameter) {
    return parameter.kind == ParameterKind::kSlider ? SliderExplanation(kSliders[parameter.setting])
                                                    : CheckboxExplanation(kCheckboxes[parameter.setting]);
}

// Built once, on first use (thread-safe), and never changed: hosts keep the
// pointers for as long as the library is loaded.
const std::array<std::string, kParameterCount>& Explanations() {
    // If building a text throws, the static stays uninitialised and the next call starts over.
    static const std::array<std::string, kParameterCount> explanations = [] {
        std::array<std::string, kParameterCount> texts;
        for (int32_t i = 0; i < kParameterCount; ++i) {
            texts[i] = Explanation(kParameters[i]);
        }
        return texts;
    }();
    return explanations;
}

}  // namespace

const char* ParameterName(int32_t parameter) {
    // The index is not checked: callers must keep it within 0..kParameterCount - 1.
    const Parameter& entry = kParameters[parameter];
    return entry.kind == ParameterKind::kSlider ? kSliders[entry.setting].key : kCheckboxes[entry.setting].key;
}

const char* ParameterExplanation(int32_t parameter) {
    return Explanations()[parameter].c_str();
}

double SliderToParameter(const SliderSetting& slider, int32_t value) {
    const int32_t span = slider.maximum - slider.minimum;
    // A slider whose range is a single value would otherwise divide zero by zero.
    return span == 0 ? 0.0 : static_cast<double>(value - slider.minimum) / span;
}

int32_t SliderFromParameter(const SliderSetting& slider, double parameter, int32_t current) {
    // This must come first: clamp lets a NaN through, and converting one to an integer is
    // undefined.
    if (std::isnan(parameter)) {
        return current;
    }
    const double span = slider.maximum - slider.minimum;
    // Clamping before the conversion keeps the result within the range. For a slider of 10..20,
    // 0.25 gives floor(2.5 + 0.5) = 3 and so 13, which SliderToParameter reports back as 0.3.
    const double steps = std::floor(std::clamp(parameter, 0.0, 1.0) * span + 0.5);
    return slider.minimum + static_cast<int32_t>(steps);
}

double CheckboxToParameter(int32_t value) {
    return value == kCheckboxOn ? kParameterOn : kParameterOff;
}

int32_t CheckboxFromParameter(double parameter, int32_t current) {
    if (std::isnan(parameter)) {
        return current;
    }
    return parameter >= kBooleanThreshold ? kCheckboxOn : kCheckboxOff;
}

}  // namespace medianfilter::frei0r
