#pragma once

#include <optional>
#include <string_view>

namespace medianfilter::host {

// The letter of the stream header's I tag ('p', 't', 'b', 'm' or '?'), or
// nothing when the header has none. The header is assumed already parsed
// and valid.
std::optional<char> InterlacingTag(std::string_view header_line);

// The header declares full-range samples (XCOLORRANGE=FULL, as ffmpeg
// writes for yuvj formats); without it samples are on video levels.
bool DeclaresFullRange(std::string_view header_line);

}  // namespace medianfilter::host
