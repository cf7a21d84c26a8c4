#include "host/interlace_mode.h"

#include <array>

#include "host/header_tags.h"
#include "host/quoted_text.h"

namespace medianfilter::host {
namespace {

struct NamedMode {
    std::string_view name;
    InterlaceMode mode;
};

// The order here is the order InterlaceModeNames lists.
constexpr std::array<NamedMode, 4> kModes = {{
    {"detect", InterlaceMode::kDetect},
    {"always", InterlaceMode::kAlways},
    {"never", InterlaceMode::kNever},
    {"header", InterlaceMode::kHeader},
}};

constexpr char kTopFieldFirst = 't';
constexpr char kBottomFieldFirst = 'b';
constexpr char kProgressive = 'p';

// The mode a header tag stands for; detect when it does not say.
InterlaceMode ModeFromHeader(const std::optional<char>& tag) {
    // An empty optional equals no letter, so a missing tag falls through to detect, as 'm' and '?'
    // do.
    if (tag == kTopFieldFirst || tag == kBottomFieldFirst) {
        return InterlaceMode::kAlways;
    }
    if (tag == kProgressive) {
        return InterlaceMode::kNever;
    }
    return InterlaceMode::kDetect;
}

std::string FallbackNote(const std::optional<char>& tag) {
    const std::string found = tag ? QuotedPrefix(std::string("I") + *tag) : std::string("no I tag");
    return "--interlace header: the input header has " + found +
           ", which does not say how the frames are scanned; each frame is judged by its combing";
}

}  // namespace

// The match is exact, including case.
std::optional<InterlaceMode> ParseInterlaceMode(std::string_view name) {
    for (const NamedMode& named : kModes) {
        if (named.name == name) {
            return named.mode;
        }
    }
    return std::nullopt;
}

std::string_view InterlaceModeName(InterlaceMode mode) {
    for (const NamedMode& named : kModes) {
        if (named.mode == mode) {
            return named.name;
        }
    }
    return {};
}

std::string InterlaceModeNames() {
    std::string names;
    for (const NamedMode& named : kModes) {
        names += (names.empty() ? "" : ", ") + std::string(named.name);
    }
    return names;
}

InterlacePlan PlanInterlace(InterlaceMode mode, const std::string& header_line, const FilterSettings& settings) {
    // Starts out as the plan for detect: the caller's settings unchanged and each frame judged.
    InterlacePlan plan{settings, PassModeChoice::kAsJudged, {}};
    if (mode == InterlaceMode::kHeader) {
        const std::optional<char> tag = InterlacingTag(header_line);
        // Replaces the mode, so kHeader itself does not reach the switch. The note is set only on
        // this path; detect chosen directly leaves it empty.
        mode = ModeFromHeader(tag);
        if (mode == InterlaceMode::kDetect) {
            plan.note = FallbackNote(tag);
        }
    }
    switch (mode) {
        case InterlaceMode::kAlways: plan.pass_mode = PassModeChoice::kAlwaysField; break;
        // Works through the copied settings instead of the pass mode, so the caller's own settings
        // keep their checkbox.
        case InterlaceMode::kNever: plan.settings.checkbox_values[kCheckInterlace] = kCheckboxOff; break;
        case InterlaceMode::kDetect:
        case InterlaceMode::kHeader: break;
    }
    return plan;
}

}  // namespace medianfilter::host
