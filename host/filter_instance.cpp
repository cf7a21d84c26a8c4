#include "host/filter_instance.h"

#include <string>

#include "filter/frame_sequence.h"
#include "host/host_error.h"

namespace medianfilter::host {

FilterInstance::FilterInstance(const FilterSettings& settings, const FrameGeometry& geometry, CombMapNeed comb_map,
                               const InstanceSetup& setup)
    : settings_(settings), pass_mode_(setup.pass_mode), geometry_(geometry) {
    buffers_.allocator = setup.allocator;
    // The frames of one stream share a size, so growing once here means no
    // frame allocates.
    if (!Ensure(buffers_, geometry, comb_map)) {
        // The destructor does not run for a constructor that throws.
        Release(buffers_);
        throw HostError("cannot allocate the filter's working buffers for " + std::to_string(geometry.width) + "x" +
                        std::to_string(geometry.height) + " frames");
    }
    ChooseKernels(state_, setup.cpu_cap);
    ComputeDerivedParameters(state_, settings_.slider_values.data(), settings_.checkbox_values.data());
}

FilterInstance::~FilterInstance() {
    Release(buffers_);
}

bool FilterInstance::FiltersInBands() const {
    return medianfilter::FiltersInBands(state_, buffers_, settings_.Live(), geometry_);
}

void FilterInstance::ProcessInBands(const BandBuffers& bands, BandedFrameRows& rows, FrameReport* report) {
    ProcessFrameInBands(state_, buffers_, bands, settings_.Live(), geometry_, rows, report, pass_mode_);
}

void FilterInstance::Process(FrameBuffers& frame, FrameServices& services, FrameReport* report) {
    ProcessFrame(state_, buffers_, settings_.Live(), frame, services, report, pass_mode_);
}

}  // namespace medianfilter::host
