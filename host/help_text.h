#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "filter/settings.h"

namespace medianfilter::host {

// Help lines fit this many columns.
inline constexpr std::size_t kHelpWidth = 100;

// What a setting means in 8-bit luma levels, as a user sees them, derived
// from the filter's scale; empty for settings that have no such measure.
std::string SliderDetail(SliderIndex slider);
std::string CheckboxDetail(CheckboxIndex checkbox);

// Breaks text at spaces into lines of at most width columns, joined by
// '\n'. A word longer than width stands on a line of its own.
std::string WrapText(std::string_view text, std::size_t width);

// The part of the help after the options: interlace modes, advice for
// streaks, the formats taken, the frame-size limit and the exit codes.
std::string HelpFooter();

}  // namespace medianfilter::host
