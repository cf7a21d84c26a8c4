#pragma once

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_services.h"
#include "host/filter_settings.h"

namespace medianfilter::host {

// One loaded copy of the filter: its state with buffers allocated and the
// derived parameters computed from the settings it was made with, as the
// plug-in holds them between the editor's init and exit.
class FilterInstance {
public:
    // Throws HostError when the working buffers cannot be allocated.
    explicit FilterInstance(const FilterSettings& settings);
    ~FilterInstance();
    FilterInstance(const FilterInstance&) = delete;
    FilterInstance& operator=(const FilterInstance&) = delete;

    const FilterSettings& settings() const { return settings_; }

    // Filters one frame; on return frame.current_image holds the result.
    void Process(FrameBuffers& frame, FrameServices& services, FrameReport* report);

private:
    FilterSettings settings_;
    FilterState state_{};
};

}  // namespace medianfilter::host
