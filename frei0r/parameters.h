#pragma once

#include <array>
#include <cstdint>

#include "filter/settings.h"

namespace medianfilter::frei0r {

// The frei0r parameters, derived from the filter's settings tables: every
// slider as a double, then every checkbox as a boolean, except the temporal
// gate, which needs the neighbouring frames that frei0r never hands over.
enum class ParameterKind { kSlider, kCheckbox };

struct Parameter {
    ParameterKind kind;
    int32_t setting;  // index into kSliders or kCheckboxes
};

inline constexpr bool Offered(CheckboxIndex checkbox) {
    return checkbox != kCheckUseNeighbours;
}

inline constexpr int32_t OfferedCheckboxCount() {
    int32_t count = 0;
    for (int32_t i = 0; i < kCheckboxCount; ++i) {
        count += Offered(static_cast<CheckboxIndex>(i)) ? 1 : 0;
    }
    return count;
}

inline constexpr int32_t kParameterCount = kSliderCount + OfferedCheckboxCount();

inline constexpr std::array<Parameter, kParameterCount> BuildParameters() {
    std::array<Parameter, kParameterCount> parameters{};
    int32_t next = 0;
    for (int32_t i = 0; i < kSliderCount; ++i) {
        parameters[next++] = Parameter{ParameterKind::kSlider, i};
    }
    for (int32_t i = 0; i < kCheckboxCount; ++i) {
        if (Offered(static_cast<CheckboxIndex>(i))) {
            parameters[next++] = Parameter{ParameterKind::kCheckbox, i};
        }
    }
    return parameters;
}

inline constexpr std::array<Parameter, kParameterCount> kParameters = BuildParameters();

// The parameter's name (the setting's command-line key) and an English
// explanation that states how frei0r's 0..1 reaches the setting's range.
const char* ParameterName(int32_t parameter);
const char* ParameterExplanation(int32_t parameter);

// frei0r's value of a slider setting: 0 at the minimum, 1 at the maximum,
// in whole-number steps between.
double SliderToParameter(const SliderSetting& slider, int32_t value);

// The slider value of a frei0r value: rounded to the nearest whole number
// (halves upward), values beyond 0..1 held at the ends of the range. A value
// that is not a number leaves `current` as it is.
int32_t SliderFromParameter(const SliderSetting& slider, double parameter, int32_t current);

// frei0r's booleans: 0.5 and above is on (that includes anything beyond 1),
// below it off; not a number leaves `current` as it is.
double CheckboxToParameter(int32_t value);
int32_t CheckboxFromParameter(double parameter, int32_t current);

}  // namespace medianfilter::frei0r
