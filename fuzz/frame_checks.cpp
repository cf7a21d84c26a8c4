/*
 * Checks the outcome of one filtered frame against the host's data, the settings and the filter
 * state, and calls Require for each rule. CheckFrame first tests what holds for any frame, then
 * follows one of three routes: passed through, judgement display, or median passes. The routes
 * exclude each other, so each returns before the next one's rules are applied. Nothing here
 * computes the expected picture; the checks only bound what the filter may have done.
 */
#include "fuzz/frame_checks.h"

#include <algorithm>

#include "filter/interlace_judgement.h"

namespace medianfilter::fuzz {
namespace {

// Keeps the low 32 bits, so the neighbours of a frame at the end of the number range wrap:
// 2147483647 + 1 becomes -2147483648.
int32_t Wrapped(int64_t number) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number)));
}

bool FoundInWindow(const FrameGeometry& geometry, const std::vector<Pixel>& source, const Pixel& pixel, int32_t x,
                   int32_t y) {
    // Step 1 covers the adjacent rows and step 2 the rows of the same field, so together they
    // accept rows y - 2 to y + 2 in three columns. Both include the centre, so an unchanged pixel
    // is found too.
    for (const int32_t step : {1, 2}) {
        for (int32_t dy = -step; dy <= step; dy += step) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t sx = x + dx;
                const int32_t sy = y + dy;
                // Positions outside the frame are skipped, so at an edge only the part of the
                // window inside it counts.
                if (sx >= 0 && sx < geometry.width && sy >= 0 && sy < geometry.height &&
                    source[static_cast<std::size_t>(PixelIndex(geometry, sx, sy))] == pixel) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Returns the number of pixels that changed; every one of them took a pixel
// of its window.
int64_t CheckSinglePass(const FrameGeometry& geometry, const std::vector<Pixel>& source,
                        const std::vector<Pixel>& result) {
    int64_t changed = 0;
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            const Pixel& pixel = result[static_cast<std::size_t>(PixelIndex(geometry, x, y))];
            Require(FoundInWindow(geometry, source, pixel, x, y), "a single pass takes pixels of the window only");
            changed += pixel != source[static_cast<std::size_t>(PixelIndex(geometry, x, y))] ? 1 : 0;
        }
    }
    return changed;
}

void CheckDisplay(const FrameGeometry& geometry, const std::vector<Pixel>& display, bool interlaced) {
    const int16_t cr = interlaced ? kInterlacedDisplayCr : 0;
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            const Pixel& pixel = display[static_cast<std::size_t>(PixelIndex(geometry, x, y))];
            Require(pixel.cb == 0 && pixel.cr == cr, "the display is grey, red-tinted exactly when interlaced");
        }
    }
}

void CheckRequests(const HostFrame& host, const FilterSettings& settings, const FrameOutcome& outcome) {
    const std::vector<int32_t>& requests = outcome.requests;
    if (!IsOn(settings.checkbox_values.data(), kCheckUseNeighbours)) {
        Require(requests.empty(), "no frame image is asked for while the neighbours are off");
        return;
    }
    // With the neighbours on, an empty list is right only for a frame that was passed through.
    if (requests.empty()) {
        Require(outcome.report.passed_through, "neighbours are asked for whenever a frame is filtered");
        return;
    }
    const int64_t index = host.plan.position.frame_index;
    // Comparing whole vectors checks number, order and values at once: frame 0 must ask for -1 and
    // then 1.
    Require(requests == std::vector<int32_t>{Wrapped(index - 1), Wrapped(index + 1)},
            "the previous and then the next frame are asked for, once each");
}

void CheckJudgement(const FilterSettings& settings, const FrameOutcome& outcome) {
    const FrameReport& report = outcome.report;
    const int32_t* checkboxes = settings.checkbox_values.data();
    const int32_t* sliders = settings.slider_values.data();
    if (!IsOn(checkboxes, kCheckInterlace)) {
        Require(outcome.writing_questions == 0, "the host is not asked whether it writes while interlace is off");
        Require(!report.judged && !report.interlaced && !report.display_shown, "no judgement while interlace is off");
        return;
    }
    Require(outcome.writing_questions <= 1, "the host is asked at most once whether it writes");
    // Without a judgement there are no counts to compare with the limits.
    if (!report.judged) {
        return;
    }
    // A count equal to the limit is not above it: with a limit of 10, 10 combs leave the frame
    // progressive and 11 make it a candidate.
    const bool first = report.comb_count > CombCountLimit(sliders);
    Require(report.bob_checked == (first && IsOn(checkboxes, kCheckTwoPass)),
            "the two-pass check runs exactly after a first count above the limit");
    // The second count can only withdraw an interlaced verdict, never create one, since it is
    // taken only after the first count passed its limit.
    const bool overturned = report.bob_checked && report.bob_count > BobCountLimit(sliders);
    Require(report.interlaced == (first && !overturned), "the judgement follows the two counts");
}

void CheckPassedThrough(const HostFrame& host, const FrameOutcome& outcome) {
    Require(!outcome.exchanged, "a frame passed through is not exchanged");
    Require(outcome.entry_current == host.original, "a frame passed through comes back untouched");
    // The work buffer is compared with what it held before the call, so even a stray write to it
    // shows up.
    Require(outcome.entry_work == host.stale_work, "a frame passed through writes nothing");
    Require(outcome.report.passes_run == 0 && !outcome.report.display_shown, "a frame passed through is not filtered");
}

void CheckPasses(const HostFrame& host, const FilterState& state, const FrameOutcome& outcome) {
    const FrameReport& report = outcome.report;
    const FrameGeometry& geometry = host.plan.geometry;
    // A negative pass count stands for no pass at all.
    Require(report.passes_run == std::max(state.pass_count, 0), "as many passes run as the passes setting says");
    // Two exchanges cancel out: after one or three passes the buffers are swapped, after two they
    // are back in place.
    Require(outcome.exchanged == (report.passes_run % 2 == 1), "every pass exchanges the buffers");
    if (report.passes_run == 0) {
        Require(outcome.entry_current == host.original, "with no pass the frame comes back as it came");
        return;
    }
    // Only a single pass can be checked pixel by pixel: a second one writes over the original
    // frame and may carry a pixel beyond one window.
    if (report.passes_run == 1) {
        Require(outcome.entry_current == host.original, "the first pass does not write the frame handed in");
        const int64_t changed = CheckSinglePass(geometry, host.original, outcome.entry_work);
        // The filter's count may exceed the changed pixels, because a replacement can equal the
        // pixel it replaces. The product is taken in 64 bits so that a large frame cannot overflow
        // it.
        Require(changed <= report.replaced[0] && report.replaced[0] <= int64_t{geometry.width} * geometry.height,
                "the count of replaced pixels covers every changed pixel and no more than the frame");
    }
}

}  // namespace

void CheckFrame(const HostFrame& host, const FilterState& state, const FilterSettings& settings,
                const FrameOutcome& outcome) {
    const FrameGeometry& geometry = host.plan.geometry;
    const FrameReport& report = outcome.report;
    Require(outcome.buffers_intact, "current_image and work_image designate the host's two buffers");
    Require(PaddingUntouched(geometry, outcome.entry_current) && PaddingUntouched(geometry, outcome.entry_work),
            "nothing between the rows is written");
    // This and the next check are implications: the condition on the left requires a pass-through,
    // but a frame may also be passed through for other reasons.
    Require(!RowsOverlap(geometry) || report.passed_through, "a frame with overlapping rows passes through");
    Require(KernelsChosen(state) || report.passed_through, "a frame passes through before kernels are chosen");
    CheckRequests(host, settings, outcome);
    CheckJudgement(settings, outcome);
    // The request and judgement rules above hold for these frames too, so they are checked before
    // this return.
    if (report.passed_through) {
        CheckPassedThrough(host, outcome);
        return;
    }
    const int32_t* checkboxes = settings.checkbox_values.data();
    // The display needs both checkboxes on and a host that did not answer that it is writing the
    // output.
    const bool display_wanted = IsOn(checkboxes, kCheckInterlace) && IsOn(checkboxes, kCheckShowJudgement) &&
                                host.plan.writing_answer != kWritingOutput;
    Require(report.display_shown == display_wanted, "the display is shown exactly while it is wanted and previewing");
    if (report.display_shown) {
        Require(outcome.exchanged && report.passes_run == 0, "the display is exchanged once, with no pass");
        Require(outcome.entry_current == host.original, "the frame handed in stays as it came under the display");
        CheckDisplay(geometry, outcome.entry_work, report.interlaced);
        return;
    }
    CheckPasses(host, state, outcome);
}

// `drawn` must be a copy taken before the first filter run, so that one comparison after the last
// run covers all of them.
void CheckNeighboursUnchanged(const HostFrame& host, const NeighbourImages& drawn) {
    Require(host.neighbours == drawn, "the host's neighbour frames are only read");
}

}  // namespace medianfilter::fuzz
