#pragma once

#include "filter/banded_frame.h"
#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_sequence.h"
#include "filter/frame_services.h"
#include "filter/settings.h"
#include "filter/work_buffers.h"

namespace medianfilter::host {

// One loaded copy of the filter: its state, with kernels chosen and the
// derived parameters computed from the settings it was made with, and work
// buffers grown for the frames it will see, as the plug-in holds them
// between the editor's init and exit.
// How an instance is set up beyond its settings: the highest instruction
// set it may use and where its buffers get their memory.
struct InstanceSetup {
    CpuLevel cpu_cap = CpuLevel::kAvx2;
    BufferAllocator allocator{};
    PassModeChoice pass_mode = PassModeChoice::kAsJudged;
};

class FilterInstance {
public:
    static constexpr int32_t kPassesThatReuseTheInput = 2;

    // Throws HostError, naming the frame size, when the work buffers cannot
    // be grown for frames of this geometry.
    FilterInstance(const FilterSettings& settings, const FrameGeometry& geometry, CombMapNeed comb_map,
                   const InstanceSetup& setup = {});
    ~FilterInstance();
    FilterInstance(const FilterInstance&) = delete;
    FilterInstance& operator=(const FilterInstance&) = delete;

    const FilterSettings& settings() const { return settings_; }
    CpuLevel cpu_level() const { return state_.kernels.level; }
    // Whether a frame's passes write the buffer that was current_image on
    // entry: from the second pass on the two buffers take turns. Below that
    // the frame as handed in is only read, so it may be a picture that
    // others read too.
    bool WritesItsInput() const { return state_.pass_count >= kPassesThatReuseTheInput; }
    // Whether a frame asks for the pictures of the frames around it.
    bool AsksForNeighbours() const { return IsOn(settings_.checkbox_values.data(), kCheckUseNeighbours); }

    // Filters one frame; on return frame.current_image holds the result.
    void Process(FrameBuffers& frame, FrameServices& services, FrameReport* report);

    // Whether the instance's frames give the same band by band as whole.
    bool FiltersInBands() const;
    // Filters one frame band by band, from and into rows.
    void ProcessInBands(const BandBuffers& bands, BandedFrameRows& rows, FrameReport* report);

private:
    FilterSettings settings_;
    PassModeChoice pass_mode_;
    FrameGeometry geometry_;
    FilterState state_{};
    WorkBuffers buffers_{};
};

}  // namespace medianfilter::host
