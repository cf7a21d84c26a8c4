#include "host/filter_instance.h"

#include "filter/frame_sequence.h"
#include "host/host_error.h"

namespace medianfilter::host {

FilterInstance::FilterInstance(const FilterSettings& settings) : settings_(settings) {
    AllocateBuffers(state_);
    if (!BuffersReady(state_)) {
        throw HostError("cannot allocate the filter's working buffers");
    }
    ComputeDerivedParameters(state_, settings_.slider_values.data(), settings_.checkbox_values.data());
}

FilterInstance::~FilterInstance() {
    ReleaseBuffers(state_);
}

void FilterInstance::Process(FrameBuffers& frame, FrameServices& services, FrameReport* report) {
    ProcessFrame(state_, settings_.Live(), frame, services, report);
}

}  // namespace medianfilter::host
