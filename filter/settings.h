#pragma once

// The filter's settings, declared once. The plug-in's table, the command-line
// options and the documentation are all derived from these two tables.
//
// Labels are the host's own texts in code page 932. They are spelled out as
// bytes so that no editor or compiler can re-encode them; where a hex escape
// is followed by a character that is itself a hex digit, the literal is split.

#include <array>
#include <cstddef>
#include <cstdint>

namespace medianfilter {

enum SliderIndex : int32_t {
    kSliderThreshold = 0,
    kSliderPasses = 1,
    kSliderInterLevel = 2,
    kSliderInterCount = 3,
    kSliderInterCount2 = 4,
    kSliderCount = 5,
};

enum CheckboxIndex : int32_t {
    kCheckInterlace = 0,
    kCheckTwoPass = 1,
    kCheckShowJudgement = 2,
    kCheckUseNeighbours = 3,
    kCheckWindow3x3 = 4,
    kCheckboxCount = 5,
};

struct SliderSetting {
    const char* key;    // command-line option name
    const char* label;  // host label, code page 932
    const char* help;
    int32_t default_value;
    int32_t minimum;
    int32_t maximum;
};

struct CheckboxSetting {
    const char* key;  // command-line name; a setting that defaults to on is turned off by "no-<key>"
    const char* label;
    const char* help;      // what the setting does while on
    const char* off_help;  // for a setting on by default: what turning it off does; null otherwise
    int32_t default_value;
};

inline constexpr int32_t kCheckboxOn = 1;
inline constexpr int32_t kCheckboxOff = 0;

inline constexpr std::array<SliderSetting, kSliderCount> kSliders = {{
    {"threshold", "\x82\xb5\x82\xab\x82\xa2\x92l",
     "how far a pixel must stand out from the pixels above and below it to be replaced; "
     "lower catches fainter specks, higher keeps more fine detail",
     40, 0, 100},
    {"passes", "\x89\xf1\x90\x94",
     "median passes over each frame, each on the result of the one before; more passes take more of a thick "
     "speck and more time",
     1, 1, 5},
    {"inter-level", "\xb2\xdd\xc0\xb0Lv",
     "comb level: how much alternate rows must differ for a spot to count as a comb; lower finds combing in "
     "flatter pictures",
     50, 0, 100},
    {"inter-count", "\xb2\xdd\xc0\xb0" "Cnt",
     "comb count: a frame with more than 10 x N combs is judged interlaced; lower judges more frames interlaced",
     50, 0, 100},
    {"inter-count2", "\xb2\xdd\xc0\xb0" "Ct2",
     "second check: an interlaced judgement is overturned when the line-interpolated frame still shows more "
     "than 170 x N combs; lower overturns more",
     50, 0, 100},
}};

inline constexpr std::array<CheckboxSetting, kCheckboxCount> kCheckboxes = {{
    {"interlace", "\xb2\xdd\xc0\xb0\xda\xb0\xbd",
     "judge each frame by its combing and filter the frames judged interlaced field by field",
     "filter every frame as progressive, without judging it (the same as --interlace never)", kCheckboxOn},
    {"two-pass", "\xb2\xdd\xc0\xb0\xda\xb0\xbd" "2Pass\x94\xbb\x92\xe8",
     "check each interlaced judgement again on the line-interpolated frame",
     "take the comb count alone as the judgement, without the second check", kCheckboxOn},
    {"show-judgement", "\xb2\xdd\xc0\xb0\xda\xb0\xbd\x94\xbb\x92\xe8\x95\x5c\x8e\xa6",
     "output the combs found instead of the picture: bright points on black, with a red cast on frames "
     "judged interlaced",
     nullptr, kCheckboxOff},
    {"use-neighbours", "\x91O\x8c\xe3\xcc\xda\xb0\xd1\x82\xe0\x94\xbb\x92\xe8\x82\xc9\x8eg\x97p",
     "keep a pixel that is close to the same pixel of the previous or the next frame, so that still detail "
     "survives",
     nullptr, kCheckboxOff},
    {"window-3x3", "3x3\x82\xc5\x8f\x88\x97\x9d",
     "take the median over a 3x3 window instead of a five-point cross; the one to use against horizontal "
     "dropout streaks",
     nullptr, kCheckboxOff},
}};

// A checkbox counts as on only when its value is exactly 1.
inline bool IsOn(const int32_t* checkbox_values, CheckboxIndex index) {
    return checkbox_values[index] == kCheckboxOn;
}

// The host's current setting values, read at the moment of use. The arrays
// belong to the host and are never written.
struct LiveSettings {
    const int32_t* slider_values;
    const int32_t* checkbox_values;
};

// A set of values for the sliders and checkboxes, as a host keeps them.
struct FilterSettings {
    std::array<int32_t, kSliderCount> slider_values{};
    std::array<int32_t, kCheckboxCount> checkbox_values{};

    LiveSettings Live() const { return LiveSettings{slider_values.data(), checkbox_values.data()}; }
};

// Every setting at the default of its table entry.
constexpr FilterSettings DefaultSettings() {
    FilterSettings settings;
    for (std::size_t i = 0; i < kSliders.size(); ++i) {
        settings.slider_values[i] = kSliders[i].default_value;
    }
    for (std::size_t i = 0; i < kCheckboxes.size(); ++i) {
        settings.checkbox_values[i] = kCheckboxes[i].default_value;
    }
    return settings;
}

}  // namespace medianfilter
