#include "host/header_tags.h"

namespace medianfilter::host {
namespace {

constexpr char kTagSeparator = ' ';
constexpr char kInterlacingLetter = 'I';
constexpr std::string_view kFullRangeTag = "XCOLORRANGE=FULL";

// Calls visit on each tag after the magic; stops when it returns true.
template <typename Visit>
void ForEachTag(std::string_view line, Visit visit) {
    std::size_t start = line.find(kTagSeparator);
    while (start != std::string_view::npos) {
        const std::size_t end = line.find(kTagSeparator, start + 1);
        const std::string_view tag =
            line.substr(start + 1, (end == std::string_view::npos ? line.size() : end) - start - 1);
        if (!tag.empty() && visit(tag)) {
            return;
        }
        start = end;
    }
}

}  // namespace

std::optional<char> InterlacingTag(std::string_view header_line) {
    std::optional<char> letter;
    ForEachTag(header_line, [&letter](std::string_view tag) {
        if (tag.size() == 2 && tag[0] == kInterlacingLetter) {
            letter = tag[1];
        }
        return false;  // a later tag of the same letter wins, as it would for any reader
    });
    return letter;
}

bool DeclaresFullRange(std::string_view header_line) {
    bool full = false;
    ForEachTag(header_line, [&full](std::string_view tag) {
        full = tag == kFullRangeTag;
        return full;
    });
    return full;
}

}  // namespace medianfilter::host
