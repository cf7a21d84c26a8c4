/*
 * Gathers per-frame reports into run totals and turns them into the closing text. CountFrame runs
 * once for each written frame and updates a RunFigures; SummaryText only reads one, so it can also
 * be used without a RunSummary. RunSummary::Text joins the two by adding the time since its
 * construction. The number of frames read comes in separately, through SetFramesRead, and has to
 * be set before Text for the first line to be right.
 */
#include "host/run_summary.h"

#include <algorithm>
#include <cstdio>

namespace medianfilter::host {
namespace {

constexpr char kLineStart[] = "medianfilter: ";
constexpr std::size_t kRateText = 32;

std::string Line(const std::string& text) {
    return kLineStart + text + "\n";
}

// Two passes with 10 and 3 replacements give "pixels replaced 13 (pass 1: 10, pass 2: 3)"; with no
// passes the bracket is left out.
std::string PixelsLine(const RunFigures& figures) {
    int64_t total = 0;
    std::string per_pass;
    for (int32_t pass = 0; pass < figures.most_passes; ++pass) {
        const int64_t replaced = figures.replaced_per_pass[static_cast<std::size_t>(pass)];
        total += replaced;
        per_pass += (per_pass.empty() ? " (" : ", ") + std::string("pass ") + std::to_string(pass + 1) + ": " +
                    std::to_string(replaced);
    }
    return "pixels replaced " + std::to_string(total) + (per_pass.empty() ? "" : per_pass + ")");
}

}  // namespace

void CountFrame(RunFigures& figures, const FrameReport& report) {
    ++figures.frames_written;
    // Tested first, so interlaced counts only for a judged frame. Exactly one of the three
    // counters grows per frame, and together they add up to frames_written.
    if (!report.judged) {
        ++figures.not_judged;
    } else if (report.interlaced) {
        ++figures.judged_interlaced;
    } else {
        ++figures.judged_progressive;
    }
    figures.overturned += report.bob_checked && !report.interlaced ? 1 : 0;
    figures.field_mode += report.field_mode ? 1 : 0;
    figures.display_shown += report.display_shown ? 1 : 0;
    // The cap keeps the index inside replaced_per_pass; passes beyond it are not counted.
    const int32_t passes = std::min(report.passes_run, FrameReport::kMaxReportedPasses);
    // The maximum over all frames, so PixelsLine also lists a pass that only some frames reached.
    figures.most_passes = std::max(figures.most_passes, passes);
    for (int32_t pass = 0; pass < passes; ++pass) {
        figures.replaced_per_pass[static_cast<std::size_t>(pass)] += report.replaced[pass];
    }
}

std::string SummaryText(const RunFigures& figures, double elapsed_seconds) {
    std::string text = Line("frames read " + std::to_string(figures.frames_read) + ", written " +
                            std::to_string(figures.frames_written));
    text += Line("judged interlaced " + std::to_string(figures.judged_interlaced) + ", progressive " +
                 std::to_string(figures.judged_progressive) + ", not judged " + std::to_string(figures.not_judged) +
                 "; overturned by the two-pass check " + std::to_string(figures.overturned));
    // The progressive figure is whatever was not filtered by field, so it includes frames that
    // were not judged.
    std::string modes = "filtered by field " + std::to_string(figures.field_mode) + ", as progressive " +
                        std::to_string(figures.frames_written - figures.field_mode);
    if (figures.display_shown > 0) {
        modes += "; judgement display shown " + std::to_string(figures.display_shown);
    }
    text += Line(modes);
    text += Line(PixelsLine(figures));
    // With no time elapsed there is no rate, and the line is left out.
    if (elapsed_seconds > 0.0) {
        char rate[kRateText];
        std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(figures.frames_written) / elapsed_seconds);
        text += Line(std::string(rate) + " frames per second");
    }
    return text;
}

std::string RunSummary::Text() const {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    return SummaryText(figures_, elapsed.count());
}

}  // namespace medianfilter::host
