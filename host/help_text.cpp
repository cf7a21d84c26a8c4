/*
 * Writes the explanatory parts of the help text. The detail functions convert the filter's
 * internal thresholds to 8-bit luma levels, taking scales and defaults from the filter's own
 * constants so that the text follows when those change. HelpFooter assembles the closing
 * paragraphs in the same way from the host's limits and exit codes and passes each through
 * WrapText. Nothing is kept between calls.
 */
#include "host/help_text.h"

#include <cstdio>

#include "filter/filter_state.h"
#include "host/exit_codes.h"
#include "host/frame_limits.h"
#include "host/interlace_mode.h"
#include "host/sample_conversion.h"
#include "host/y4m_header.h"

namespace medianfilter::host {
namespace {

// A one-pixel spike of height h over equal neighbours has a second
// difference of 2h.
constexpr double kSpikeSecondDifference = 2.0;
// Rows alternating by d have second differences of 2d.
constexpr double kCombSecondDifference = 2.0;
// Room for one detail text with its terminator; snprintf cuts off anything beyond 159 characters
// without an error, so a longer wording needs a larger value.
constexpr std::size_t kNumberText = 160;

// Converts a difference, not an absolute level: the black offset is not added. Half of
// kFilterLumaWhite comes out as half the span from black to white.
double FilterUnitsToLevels8(double units) {
    return units * (kLumaWhite8 - kLumaBlack8) / kFilterLumaWhite;
}

// The format must take exactly two doubles, the value per slider step first and the value at the
// default second.
std::string Formatted(const char* format, double per_step, double at_default) {
    char text[kNumberText];
    std::snprintf(text, sizeof text, format, per_step, at_default);
    return text;
}

}  // namespace

std::string SliderDetail(SliderIndex slider) {
    const double default_value = kSliders[slider].default_value;
    switch (slider) {
        case kSliderThreshold: {
            // The filter's threshold applies to the second difference, which is twice the spike's
            // height: a spike of 10 gives 20. Halving the scale therefore states the limit as a
            // height.
            const double per_step = FilterUnitsToLevels8(kMedianThresholdScale / kSpikeSecondDifference);
            return Formatted("; a one-pixel spike over equal neighbours is caught when it stands more than "
                             "%.2f x N 8-bit luma levels off them (%.1f at the default)",
                             per_step, per_step * default_value);
        }
        case kSliderInterLevel: {
            // Halved for the same reason, here to give the step between alternating rows.
            const double per_step = FilterUnitsToLevels8(kCombLevelScale / kCombSecondDifference);
            return Formatted("; rows count as combed where they alternate by more than %.2f x N 8-bit luma "
                             "levels (%.1f at the default)",
                             per_step, per_step * default_value);
        }
        default: return {};
    }
}

std::string CheckboxDetail(CheckboxIndex checkbox) {
    if (checkbox != kCheckUseNeighbours) {
        return {};
    }
    const double threshold = kSliders[kSliderThreshold].default_value;
    // These factors multiply the threshold slider's value, not one of the checkbox's own, and are
    // converted without halving.
    const double cross = FilterUnitsToLevels8(kTemporalThresholdScale);
    const double square = FilterUnitsToLevels8(kTemporalThresholdScale3x3);
    char text[kNumberText];
    std::snprintf(text, sizeof text,
                  "; close is less than %.2f x threshold 8-bit luma levels (%.2f x with --window-3x3; "
                  "%.1f and %.1f at the default threshold)",
                  cross, square, cross * threshold, square * threshold);
    return text;
}

// Lengths are counted in bytes. Runs of spaces collapse to one, as the empty words between them
// are dropped.
std::string WrapText(std::string_view text, std::size_t width) {
    std::string wrapped;
    std::size_t line_length = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (!word.empty()) {
            // The 1 is the joining space: at width 10, a line of 6 takes a word of 3 but not one
            // of 4. An overlong word at the start of a line gets no break before it, which would
            // leave an empty line.
            if (line_length > 0 && line_length + 1 + word.size() > width) {
                wrapped += '\n';
                line_length = 0;
            } else if (line_length > 0) {
                wrapped += ' ';
                ++line_length;
            }
            wrapped += word;
            line_length += word.size();
        }
        // After the last word end is text.size(), so this steps past it and ends the loop.
        start = end + 1;
    }
    return wrapped;
}

std::string HelpFooter() {
    const std::string paragraphs[] = {
        "Interlace modes: detect judges each frame by its combing (the default); always filters every frame "
        "field by field, as tape captures need; never filters every frame as one picture; header follows the "
        "stream's It, Ib or Ip tag and judges each frame when the stream has none or Im.",
        "Horizontal dropout streaks: use --window-3x3. In a trial on 720 x 480 material with one-line streaks, "
        "luma PSNR was 36.8 dB unfiltered, 38.0 dB with the defaults and 51.1 dB with --window-3x3 "
        "(ffmpeg -vf removegrain=4: 44.2 dB).",
        "Formats: every YUV4MPEG2 layout that ffmpeg writes: " + AcceptedColourspaces() +
            ". Alpha passes through untouched; grey is filtered as luma and stays grey.",
        "Frames of any size up to " + FrameSizeLimitText() + " are taken.",
        "Exit status: " + std::to_string(kExitDone) + " the run finished; " + std::to_string(kExitRunFailed) +
            " it failed or was refused (the input, the output or a side file could not be used; every frame "
            "written is whole); " +
            std::to_string(kExitUsage) + " the command line cannot be used, also when two paths name the same file.",
    };
    std::string footer;
    for (const std::string& paragraph : paragraphs) {
        // Paragraphs are wrapped one by one, since WrapText would count a blank line between them
        // as part of a word. The footer ends without a newline.
        footer += (footer.empty() ? "" : "\n\n") + WrapText(paragraph, kHelpWidth);
    }
    return footer;
}

}  // namespace medianfilter::host
