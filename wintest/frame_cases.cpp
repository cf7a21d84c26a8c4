/*
 * Builds lists of frame cases and runs them one after another against a single loaded plug-in.
 * Each builder gathers cases around one subject; their settings derive from the defaults through
 * With calls that yield changed copies. An entry gives the settings for the update, then those for
 * the frame, and ends with flags that RunFrameCase confirms on the reference's report. Order
 * matters most in the stream cases, which aim at what the plug-in carries over from the frames
 * just before.
 */
#include "wintest/frame_cases.h"

#include <string>
#include <vector>

#include "wintest/frame_case.h"
#include "wintest/hostile_answer_cases.h"
#include "wintest/large_frame_cases.h"

namespace wintest {
namespace {

using namespace medianfilter;

constexpr int32_t kOn = 1;
constexpr int32_t kOff = 0;
// Nonzero but not 1, to catch a checkbox test that takes any nonzero value as on.
constexpr int32_t kNeitherOnNorOff = 2;

constexpr int32_t kPreviewing = 0;
constexpr int32_t kWritingOutputAnswer = 1;
// Neither 0 nor 1. The display is still expected with this answer, so only an exact 1 may count as
// writing output.
constexpr int32_t kOtherAnswer = 2;

// Words a host may leave behind a callback's arguments.
constexpr uint32_t kZeroTail = 0;
// The reference is not given the trailing word, so a plug-in that took it for an argument and
// acted on it would part from the reference.
constexpr uint32_t kAllOnesTail = 0xFFFFFFFF;
constexpr uint32_t kJunkTail = 0xDEADBEEF;
constexpr uint32_t kUnmappedAddressTail = 0x10;  // the first page is never mapped

// Width, height and stride in pixels: rows of 96 with a stride of 100 leave four padding slots
// each, which CheckImages expects untouched.
constexpr FrameGeometry kMedium{96, 72, 100};
constexpr FrameGeometry kOddSize{37, 23, 41};
constexpr FrameGeometry kNoPadding{64, 48, 64};
constexpr FrameGeometry kFullSize{720, 480, 736};
// The plug-in starts with buffers for 580 rows and a comb map of 860 by 580
// pixels; frames beyond either grow them.
constexpr FrameGeometry kMostRows{6, 580, 7};
// One row past the initial buffers, while kMostRows just fills them; together they test both sides
// of the boundary.
constexpr FrameGeometry kMoreRows{8, 581, 9};
// Has fewer rows than the 580 of the initial map but more slots: 560 * 900 = 504000 against 860 *
// 580 = 498800. It therefore outgrows the comb map without outgrowing the row buffers.
constexpr FrameGeometry kBeyondCombMap{900, 560, 900};  // 559 * 900 + 900 slots
constexpr FrameGeometry kOnePixel{1, 1, 1};
constexpr FrameGeometry kTwoColumns{2, 5, 3};

// Starting point for nearly all settings below. A With call leaves it unchanged, so calls can be
// chained freely.
constexpr SettingValues D = kDefaultSettings;
constexpr SettingValues kNeighbours = D.WithCheckbox(kCheckUseNeighbours, kOn);
constexpr SettingValues kDisplay = D.WithCheckbox(kCheckShowJudgement, kOn);
constexpr SettingValues kInterlaceOff = D.WithCheckbox(kCheckInterlace, kOff);

SettingValues Passes(SettingValues values, int32_t passes) {
    return values.WithSlider(kSliderPasses, passes);
}

// Pass counts of 2 and 5 cover both parities of the buffer exchange, and the tails vary along the
// way. In the last case the update sees the 3x3 window off and the frame sees it on, so the result
// depends on when that checkbox is read. The case with threshold 100 promises no replaced pixels;
// it only has to match the reference.
std::vector<FrameCase> ImpulseCases() {
    const SettingValues window = D.WithCheckbox(kCheckWindow3x3, kOn);
    return {
        {"impulses, defaults, one pass", Content::kImpulses, kMedium, 0, 1, D, D, kPreviewing, kZeroTail,
         kReplacesPixels | kJudgedProgressive},
        {"impulses, two passes: pointers back as on entry", Content::kImpulses, kMedium, 0, 1, Passes(D, 2),
         Passes(D, 2), kPreviewing, kJunkTail, kReplacesPixels},
        {"impulses, five passes, 3x3 window", Content::kImpulses, kMedium, 0, 1, Passes(window, 5),
         Passes(window, 5), kPreviewing, kAllOnesTail, kReplacesPixels},
        {"impulses, interlace off, three passes", Content::kImpulses, kOddSize, 0, 1, Passes(kInterlaceOff, 3),
         Passes(kInterlaceOff, 3), kPreviewing, kUnmappedAddressTail, kReplacesPixels | kNotJudged},
        {"impulses, threshold 0", Content::kImpulses, kMedium, 0, 1, D.WithSlider(kSliderThreshold, 0),
         D.WithSlider(kSliderThreshold, 0), kPreviewing, kZeroTail, kReplacesPixels},
        {"impulses, threshold 100, 3x3 window", Content::kImpulses, kMedium, 0, 1,
         window.WithSlider(kSliderThreshold, 100), window.WithSlider(kSliderThreshold, 100), kPreviewing,
         kZeroTail, kNothingInParticular},
        {"3x3 window turned on after the update", Content::kImpulses, kMedium, 2, 5, kNeighbours,
         kNeighbours.WithCheckbox(kCheckWindow3x3, kOn), kPreviewing, kZeroTail, kReplacesPixels},
    };
}

// Takes the frame index to both ends of the clip: frame 0 asks for -1, frame 4 of five asks for 5,
// and a clip of one has neither neighbour. No case here carries a gate flag, so CheckGate returns
// at once and the comparison with the reference does the work.
std::vector<FrameCase> NeighbourCases() {
    const SettingValues gate3x3 = Passes(kNeighbours.WithCheckbox(kCheckWindow3x3, kOn), 3);
    return {
        {"temporal gate, middle frame", Content::kImpulses, kMedium, 2, 5, kNeighbours, kNeighbours, kPreviewing,
         kZeroTail, kReplacesPixels},
        {"temporal gate, first frame", Content::kImpulses, kMedium, 0, 5, kNeighbours, kNeighbours, kPreviewing,
         kJunkTail, kReplacesPixels},
        {"temporal gate, last frame", Content::kImpulses, kMedium, 4, 5, kNeighbours, kNeighbours, kPreviewing,
         kAllOnesTail, kReplacesPixels},
        {"temporal gate, clip of two, frame 0", Content::kImpulses, kOddSize, 0, 2, kNeighbours, kNeighbours,
         kPreviewing, kZeroTail, kReplacesPixels},
        {"temporal gate, clip of two, frame 1", Content::kImpulses, kOddSize, 1, 2, kNeighbours, kNeighbours,
         kPreviewing, kZeroTail, kReplacesPixels},
        {"temporal gate, clip of one", Content::kImpulses, kOddSize, 0, 1, kNeighbours, kNeighbours, kPreviewing,
         kZeroTail, kReplacesPixels},
        {"temporal gate, 3x3 window, threshold 100, three passes", Content::kImpulses, kMedium, 3, 5,
         gate3x3.WithSlider(kSliderThreshold, 100), gate3x3.WithSlider(kSliderThreshold, 100), kPreviewing,
         kUnmappedAddressTail, kNothingInParticular},
        {"temporal gate on woven frames, five passes", Content::kWoven, kMedium, 1, 3, Passes(kNeighbours, 5),
         Passes(kNeighbours, 5), kPreviewing, kZeroTail, kJudgedInterlaced},
        {"temporal gate on noise, no padding", Content::kRandom, kNoPadding, 1, 3, kNeighbours, kNeighbours,
         kPreviewing, kZeroTail, kReplacesPixels},
    };
}

std::vector<FrameCase> JudgementCases() {
    // With a limit of 0 a single comb in the second check is enough to overturn an interlaced
    // judgement; the same settings with that check switched off must stay interlaced.
    const SettingValues overturn = D.WithSlider(kSliderInterCount2, 0);
    // Used at the update only. The frame then runs with the default count limit, four passes and
    // threshold 0: the live limit must give an interlaced judgement, while the passes and
    // threshold set that late must change nothing. CheckExchangeCount accordingly takes the pass
    // count from these settings, not the 4.
    const SettingValues strict = D.WithSlider(kSliderInterCount, 100);
    return {
        {"combs, defaults", Content::kCombs, kMedium, 0, 1, D, D, kPreviewing, kZeroTail, kJudgedInterlaced},
        {"woven, defaults: field mode", Content::kWoven, kMedium, 0, 1, D, D, kPreviewing, kZeroTail,
         kJudgedInterlaced},
        {"woven, two-pass check overturns", Content::kWoven, kMedium, 0, 1, overturn, overturn, kPreviewing,
         kJunkTail, kBobOverturns},
        {"woven, two-pass check off", Content::kWoven, kMedium, 0, 1, overturn.WithCheckbox(kCheckTwoPass, kOff),
         overturn.WithCheckbox(kCheckTwoPass, kOff), kPreviewing, kZeroTail, kJudgedInterlaced},
        {"count limits read live, other sliders only at the update", Content::kWoven, kMedium, 0, 1, strict,
         Passes(D, 4).WithSlider(kSliderThreshold, 0), kPreviewing, kZeroTail, kJudgedInterlaced},
        {"woven, interlace off", Content::kWoven, kMedium, 0, 1, kInterlaceOff, kInterlaceOff, kPreviewing,
         kZeroTail, kNotJudged},
    };
}

// Covers the three answers of IsWritingOutput: 0 and 2 show the display, 1 gives the filtered
// frame. The display also takes the place of the passes, so the case with five of them set still
// expects a single exchange.
std::vector<FrameCase> DisplayCases() {
    const SettingValues overturn = kDisplay.WithSlider(kSliderInterCount2, 0);
    // Without the interlace check there is no judgement to show, so the frame is filtered although
    // the display is asked for.
    const SettingValues display_off_interlace = kDisplay.WithCheckbox(kCheckInterlace, kOff);
    return {
        {"display while previewing (answer 0)", Content::kWoven, kMedium, 0, 1, kDisplay, kDisplay, kPreviewing,
         kZeroTail, kShowsDisplay | kJudgedInterlaced},
        {"display, IsWritingOutput answers 2", Content::kWoven, kMedium, 0, 1, kDisplay, kDisplay, kOtherAnswer,
         kAllOnesTail, kShowsDisplay | kJudgedInterlaced},
        {"display while writing output (answer 1): filtered", Content::kWoven, kMedium, 0, 1, kDisplay, kDisplay,
         kWritingOutputAnswer, kZeroTail, kJudgedInterlaced},
        {"display with five passes set: no pass", Content::kWoven, kMedium, 0, 1, Passes(kDisplay, 5),
         Passes(kDisplay, 5), kPreviewing, kZeroTail, kShowsDisplay},
        {"display of an overturned judgement", Content::kWoven, kMedium, 0, 1, overturn, overturn, kPreviewing,
         kJunkTail, kShowsDisplay | kBobOverturns},
        {"display of a progressive frame", Content::kImpulses, kOddSize, 0, 1, kDisplay, kDisplay, kPreviewing,
         kZeroTail, kShowsDisplay | kJudgedProgressive},
        {"display of a flat frame: black", Content::kFlat, kOddSize, 0, 1, kDisplay, kDisplay, kPreviewing,
         kZeroTail, kShowsDisplay | kJudgedProgressive},
        {"display asked with interlace off: never shown", Content::kWoven, kMedium, 0, 1, display_off_interlace,
         display_off_interlace, kPreviewing, kZeroTail, kNotJudged},
        {"display beyond the initial comb map", Content::kWoven, kBeyondCombMap, 0, 1, kDisplay, kDisplay,
         kPreviewing, kZeroTail, kShowsDisplay},
    };
}

std::vector<FrameCase> ContentAndShapeCases() {
    SettingValues twos = Passes(D, 2);
    // Sets each checkbox to 2, the neighbours and interlace ones included. The frame sits in the
    // middle of a clip of three, so neighbours exist, yet CheckServiceCalls expects no request for
    // them.
    twos.checkboxes.fill(kNeitherOnNorOff);
    // Only the sliders go to their minimums; the checkboxes keep their defaults. Replaced pixels
    // are still expected, so at least one pass has to run at the lowest setting.
    const SettingValues all_zero{expected_table::kSliderMinimums, D.checkboxes};
    // The even pass count brings the result back to the buffer it came in.
    const SettingValues extreme = Passes(D.WithCheckbox(kCheckWindow3x3, kOn), 4);
    return {
        {"checkbox values of 2 count as off", Content::kWoven, kMedium, 1, 3, twos, twos, kPreviewing, kZeroTail,
         kNotJudged | kReplacesPixels},
        {"noise, defaults, odd size", Content::kRandom, kOddSize, 0, 1, D, D, kPreviewing, kZeroTail,
         kReplacesPixels},
        {"noise, every slider at its lowest", Content::kRandom, kOddSize, 0, 1, all_zero, all_zero, kPreviewing,
         kZeroTail, kReplacesPixels},
        {"noise over the whole 16-bit range, 3x3, four passes", Content::kRandomExtreme, kMedium, 0, 1, extreme,
         extreme, kPreviewing, kZeroTail, kReplacesPixels},
        {"full-size woven frame, three passes", Content::kWoven, kFullSize, 0, 1, Passes(D, 3), Passes(D, 3),
         kPreviewing, kZeroTail, kJudgedInterlaced},
        {"full-size noise with the display", Content::kRandom, kFullSize, 0, 1, kDisplay, kDisplay, kPreviewing,
         kZeroTail, kShowsDisplay},
        {"580 rows", Content::kImpulses, kMostRows, 0, 1, D, D, kPreviewing, kZeroTail, kReplacesPixels},
        {"581 rows", Content::kImpulses, kMoreRows, 0, 1, D, D, kPreviewing, kZeroTail, kReplacesPixels},
        {"one pixel", Content::kRandom, kOnePixel, 0, 1, kDisplay, kDisplay, kPreviewing, kZeroTail,
         kShowsDisplay},
        {"two columns, five rows", Content::kRandomExtreme, kTwoColumns, 0, 1, D, D, kPreviewing, kZeroTail,
         kNothingInParticular},
    };
}

// Frames one after the other at one size and one set of limits. The
// plug-in guesses a frame's outcome from two frames before it that came out
// the same: two frames of each kind (kept interlaced, overturned,
// progressive) and then one of each, so that every guess meets every
// outcome, some with the settings that change the passes but not the
// judgement.
struct StreamKind {
    const char* name;
    Content content;
    // What the reference must report for this content under the settings S, whichever frames came
    // before it.
    unsigned exercises;
};

std::vector<FrameCase> StreamCases() {
    // A bob limit that noise passes and the woven frame stays within at this
    // size (the default is above the count any frame of it can have).
    const SettingValues S = D.WithSlider(kSliderInterCount2, 5);
    // Changes the window, the neighbours and the pass count but leaves the count limits of S
    // alone, so the judgement stays what StreamKind promises.
    const SettingValues gate3x3 = Passes(S.WithCheckbox(kCheckUseNeighbours, kOn).WithCheckbox(kCheckWindow3x3, kOn), 2);
    // Keep these in step with the limits in S: woven has to stay within the bob limit of 5 and
    // noise has to exceed it. Their order also decides which settings each kind gets below.
    const StreamKind kinds[] = {
        {"woven", Content::kWoven, kJudgedInterlaced},
        {"noise", Content::kRandom, kBobOverturns},
        {"impulses", Content::kImpulses, kJudgedProgressive | kReplacesPixels},
    };
    std::vector<FrameCase> cases;
    int32_t variant = 0;
    // Nine pairings of three frames each: two of the settled kind to form the guess, then one of
    // the next kind to confirm or contradict it. The three have to stay adjacent.
    for (const StreamKind& settled : kinds) {
        for (const StreamKind& next : kinds) {
            const std::string after = std::string(" after two ") + settled.name + " frames";
            cases.push_back({std::string("stream: ") + settled.name, settled.content, kMedium, 0, 1, S, S,
                             kPreviewing, kZeroTail, settled.exercises});
            cases.push_back({std::string("stream: ") + settled.name + " again", settled.content, kMedium, 0, 1, S, S,
                             kPreviewing, kZeroTail, settled.exercises});
            // Every third guessed frame with five passes, or the 3x3 window
            // and the gate: settings that change the pass, not the guess.
            const SettingValues values = variant % 3 == 1 ? Passes(S, 5) : (variant % 3 == 2 ? gate3x3 : S);
            const char* how = variant % 3 == 1 ? ", five passes" : (variant % 3 == 2 ? ", 3x3 window, gate" : "");
            // Frame 1 of 3 gives the gate a neighbour on either side. kReplacesPixels is promised
            // for S only, so it is cleared for the varied settings: the impulses' flags of 4 + 1
            // become 4, still demanding a progressive judgement.
            cases.push_back({std::string("stream: ") + next.name + how + after, next.content, kMedium, 1, 3, values,
                             values, kPreviewing, kZeroTail, next.exercises & ~kReplacesPixels});
            // Advances once per pairing, and the inner loop has three kinds, so variant % 3 is
            // also the index of next: woven keeps S, noise gets five passes, impulses get the 3x3
            // window and the gate.
            ++variant;
        }
    }
    // Limits that the edge columns' 132 combs pass and that any bob comb
    // passes. The frames' counts pass their limits only once the
    // speculative pass is complete: the pass is in the other mode and must
    // go.
    const SettingValues E = D.WithSlider(kSliderInterCount, 10).WithSlider(kSliderInterCount2, 0);
    // The 132 edge combs exceed the limit of 10, so each frame is interlaced at the first count.
    // The first two must keep that verdict and so lead the plug-in to guess interlaced; in the
    // third, the comb in the last rows exceeds the limit of 0 and overturns it late.
    const std::vector<FrameCase> complete_then_wrong = {
        {"stream: combs in the edge columns alone, interlaced", Content::kEdgeCombs, kMedium, 0, 1, E, E,
         kPreviewing, kZeroTail, kJudgedInterlaced | kReplacesPixels},
        {"stream: combs in the edge columns alone, again", Content::kEdgeCombs, kMedium, 0, 1, E, E, kPreviewing,
         kZeroTail, kJudgedInterlaced | kReplacesPixels},
        {"stream: bob comb in the last rows alone, after two kept frames", Content::kEdgeCombsBrightEnd, kMedium, 0,
         1, E, E, kPreviewing, kZeroTail, kBobOverturns | kReplacesPixels},
    };
    // Appended as one block in order, since the last frame needs the two kept ones directly before
    // it.
    cases.insert(cases.end(), complete_then_wrong.begin(), complete_then_wrong.end());
    return cases;
}

}  // namespace

void RunFrameCases(const PluginLibrary& plugin, CheckLog& log) {
    // The lists are built from left to right, and all of them exist before the first case runs.
    // They run in the order written, so a frame larger than the initial buffers comes before many
    // smaller ones.
    for (const auto& cases : {ImpulseCases(), NeighbourCases(), JudgementCases(), DisplayCases(),
                              ContentAndShapeCases(), StreamCases(), HostileAnswerCases(), LargeFrameCases()}) {
        for (const FrameCase& frame_case : cases) {
            // No library table is passed, so each case works on its own guarded copy. The plug-in
            // stays loaded throughout, and whatever it keeps between frames meets the next case.
            RunFrameCase(plugin, frame_case, log);
        }
    }
}

}  // namespace wintest
