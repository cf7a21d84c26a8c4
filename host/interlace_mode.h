#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "filter/frame_sequence.h"
#include "filter/settings.h"

namespace medianfilter::host {

// How the user wants frames taken: judged one by one from their combing,
// all by field, all as progressive, or as the stream's header declares.
enum class InterlaceMode {
    kDetect,
    kAlways,
    kNever,
    kHeader,
};

std::optional<InterlaceMode> ParseInterlaceMode(std::string_view name);
std::string_view InterlaceModeName(InterlaceMode mode);
// "detect, always, never, header", for help and messages.
std::string InterlaceModeNames();

// What a run does with its frames once the stream's header is known.
struct InterlacePlan {
    FilterSettings settings;     // the judgement checkbox off for never
    PassModeChoice pass_mode = PassModeChoice::kAsJudged;
    std::string note;            // for the user when the header could not decide; empty otherwise
};

// Resolves the mode against the stream's header line: It and Ib mean
// always, Ip never; no tag, Im (mixed) or I? fall back to detect.
InterlacePlan PlanInterlace(InterlaceMode mode, const std::string& header_line, const FilterSettings& settings);

}  // namespace medianfilter::host
