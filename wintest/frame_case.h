#pragma once

#include <optional>
#include <string>

#include "filter/pixel.h"
#include "wintest/check_log.h"
#include "wintest/clip.h"
#include "wintest/plugin_library.h"
#include "wintest/setting_values.h"
#include "wintest/test_frames.h"

namespace wintest {

// What a case's fixture is built to exercise, confirmed on the reference so
// that a case cannot quietly stop testing what its name says. The host's
// calls and the plug-in's result are held to the last three as well.
enum Exercises : unsigned {
    kNothingInParticular = 0,
    kReplacesPixels = 1u << 0,    // the first pass replaces at least one pixel
    kJudgedInterlaced = 1u << 1,  // final judgement interlaced: field mode
    kJudgedProgressive = 1u << 2, // judged, and found progressive
    kBobOverturns = 1u << 3,      // first count says interlaced, the two-pass check overturns it
    kShowsDisplay = 1u << 4,      // the judgement display replaces the picture
    kNotJudged = 1u << 5,         // the judgement does not run
    kPassesThrough = 1u << 6,     // the frame is left as it came
    kAsksNothing = 1u << 7,       // refused before any host service is called
    // The neighbours' answers leave the temporal gate off: the result is the
    // one without neighbours; where the host withheld frames, answering them
    // would have changed it.
    kGateOff = 1u << 8,
    kGateOn = 1u << 9,  // the temporal gate runs: the result differs from the one without neighbours
};

// Where the host of a case departs from an ordinary one.
struct HostBehaviour {
    ClipAnswers answers;
    // 0: every image holds the whole frame. Otherwise only this many pixels
    // of each exist, for frames no 32-bit process can hold.
    std::size_t backed_slots = 0;
};

struct FrameCase {
    std::string name;
    Content content;
    medianfilter::FrameGeometry geometry;
    int32_t frame_index;
    int32_t frame_count;
    std::optional<SettingValues> at_update;  // none: no FilterUpdate before the frame
    SettingValues at_proc;                   // the host's values while the frame runs
    int32_t writing_output_answer;
    uint32_t trailing_word;  // pushed after the callbacks' own arguments
    unsigned exercises;
    HostBehaviour host{};
};

// Runs one frame through the plug-in, as a host would, and through the
// reference, and checks everything the host can see. The FilterRecord is
// this host's own guarded copy of the table, or, given `library_table`, the
// library's own table filled in place.
void RunFrameCase(const PluginLibrary& plugin, const FrameCase& frame_case, CheckLog& log,
                  unsigned char* library_table = nullptr);

}  // namespace wintest
