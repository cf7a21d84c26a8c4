#pragma once

#include <optional>
#include <vector>

#include "filter/frame_report.h"
#include "wintest/clip.h"
#include "wintest/service_call.h"
#include "wintest/setting_values.h"

namespace wintest {

struct ReferenceFrame {
    FrameGeometry geometry;
    int32_t frame_index;
    int32_t frame_count;
    std::vector<Pixel> current;  // every slot, padding included
    std::vector<Pixel> work;
};

struct ReferenceOutcome {
    std::vector<Pixel> current;  // the buffer current_image designates on return
    std::vector<Pixel> work;
    bool exchanged;  // an odd number of exchanges
    ServiceLog log;
    medianfilter::FrameReport report;
};

// What the scalar filter built into this program makes of the frame, with a
// state of its own: the update with `at_update` when there is one (none
// leaves the state as loaded), then the frame under the live values
// `at_proc`, with services answering from the same clip.
ReferenceOutcome RunReference(const std::optional<SettingValues>& at_update, const SettingValues& at_proc,
                              ReferenceFrame frame, const Clip& clip, int32_t writing_output_answer,
                              uint32_t edit_handle);

}  // namespace wintest
