#pragma once

#include <string>
#include <string_view>

namespace medianfilter::host {

// The start of a piece of input, in quotes and with unprintable bytes shown
// as '?', fit to stand in an error message.
std::string QuotedPrefix(std::string_view text);

}  // namespace medianfilter::host
