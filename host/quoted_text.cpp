/*
 * Cuts arbitrary input to 24 bytes and returns it as quoted printable ASCII.
 */
#include "host/quoted_text.h"

namespace medianfilter::host {
namespace {

constexpr std::size_t kQuotedPrefixLength = 24;
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';

}  // namespace

std::string QuotedPrefix(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text.substr(0, kQuotedPrefixLength)) {
        quoted += (c >= kFirstPrintable && c <= kLastPrintable) ? c : '?';
    }
    // Exactly 24 bytes close with a plain quote; 25 get the dots.
    return quoted + (text.size() > kQuotedPrefixLength ? "...\"" : "\"");
}

}  // namespace medianfilter::host
