#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filter/filter_state.h"
#include "filter/settings.h"
#include "filter/work_buffers.h"

namespace medianfilter::frei0r {

// One frei0r effect instance: the filter's state and buffers for frames of
// one size, the setting values frei0r's parameters hold, and the images the
// RGBA frames are converted into. Instances share nothing, so a host may run
// several of them on different threads at once; one instance serves one
// call at a time, as frei0r requires of its hosts.
class EffectInstance {
public:
    // Null when the size is zero or cannot be expressed, or when memory for
    // frames of this size cannot be had: everything a frame needs is
    // allocated here, once.
    static std::unique_ptr<EffectInstance> Create(unsigned int width, unsigned int height);
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // Parameter indices outside the table are ignored.
    void SetParameter(int32_t parameter, double value);
    double GetParameter(int32_t parameter) const;

    // Filters one frame of the instance's size. `input` and `output` may be
    // the same frame.
    void Update(const uint32_t* input, uint32_t* output);

private:
    explicit EffectInstance(const FrameGeometry& geometry);

    FrameGeometry geometry_;
    FilterSettings settings_;
    FilterState state_{};
    WorkBuffers buffers_{};
    // The frame as converted, kept to tell which pixels the filter changed,
    // and the two images the passes alternate between.
    std::vector<Pixel> decoded_;
    std::vector<Pixel> current_;
    std::vector<Pixel> work_;
};

}  // namespace medianfilter::frei0r
