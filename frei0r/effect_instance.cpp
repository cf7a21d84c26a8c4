#include "frei0r/effect_instance.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "filter/frame_report.h"
#include "filter/frame_sequence.h"
#include "filter/frame_services.h"
#include "frei0r/parameters.h"
#include "frei0r/rgba_frame.h"

namespace medianfilter::frei0r {
namespace {

constexpr unsigned int kMaxSide = static_cast<unsigned int>(std::numeric_limits<int32_t>::max());
constexpr int32_t kNotWritingOutput = 0;

// frei0r hands over one frame at a time, so no neighbour image exists (the
// temporal gate is never offered), and it knows no difference between
// previewing and writing the output. The filter is told it is previewing:
// the judgement display then shows whenever its parameter is on, which is
// the only way a frei0r user can ever see it.
class SingleFrameServices final : public FrameServices {
public:
    const Pixel* GetFrameImage(int32_t /*frame_number*/) override { return nullptr; }
    int32_t IsWritingOutput() override { return kNotWritingOutput; }
};

}  // namespace

std::unique_ptr<EffectInstance> EffectInstance::Create(unsigned int width, unsigned int height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    const FrameGeometry geometry{static_cast<int32_t>(width), static_cast<int32_t>(height),
                                 static_cast<int32_t>(width)};
    try {
        std::unique_ptr<EffectInstance> instance(new EffectInstance(geometry));
        // The display may be asked for at any frame; its comb map is grown
        // now, so that no frame allocates.
        if (!Ensure(instance->buffers_, geometry, CombMapNeed::kNeeded)) {
            return nullptr;
        }
        return instance;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

EffectInstance::EffectInstance(const FrameGeometry& geometry)
    : geometry_(geometry), settings_(DefaultSettings()) {
    const std::size_t pixels = static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height);
    decoded_.resize(pixels);
    current_.resize(pixels);
    work_.resize(pixels);
    settings_.checkbox_values[kCheckUseNeighbours] = kCheckboxOff;
    ChooseKernels(state_, CpuCapFromEnvironment());
    ComputeDerivedParameters(state_, settings_.slider_values.data(), settings_.checkbox_values.data());
}

EffectInstance::~EffectInstance() {
    Release(buffers_);
}

void EffectInstance::SetParameter(int32_t parameter, double value) {
    if (parameter < 0 || parameter >= kParameterCount) {
        return;
    }
    const Parameter& entry = kParameters[parameter];
    if (entry.kind == ParameterKind::kSlider) {
        int32_t& slider = settings_.slider_values[entry.setting];
        slider = SliderFromParameter(kSliders[entry.setting], value, slider);
    } else {
        int32_t& checkbox = settings_.checkbox_values[entry.setting];
        checkbox = CheckboxFromParameter(value, checkbox);
    }
    ComputeDerivedParameters(state_, settings_.slider_values.data(), settings_.checkbox_values.data());
}

double EffectInstance::GetParameter(int32_t parameter) const {
    if (parameter < 0 || parameter >= kParameterCount) {
        return 0.0;
    }
    const Parameter& entry = kParameters[parameter];
    if (entry.kind == ParameterKind::kSlider) {
        return SliderToParameter(kSliders[entry.setting], settings_.slider_values[entry.setting]);
    }
    return CheckboxToParameter(settings_.checkbox_values[entry.setting]);
}

void EffectInstance::Update(const uint32_t* input, uint32_t* output) {
    const std::size_t pixels = decoded_.size();
    DecodeRgba(input, pixels, decoded_.data());
    std::copy(decoded_.begin(), decoded_.end(), current_.begin());
    FrameBuffers frame{current_.data(), work_.data(), geometry_, 0, 1};
    SingleFrameServices services;
    FrameReport report;
    ProcessFrame(state_, buffers_, settings_.Live(), frame, services, &report);
    if (report.display_shown) {
        WriteAllPixels(input, frame.current_image, pixels, output);
    } else {
        WriteChangedPixels(input, decoded_.data(), frame.current_image, pixels, output);
    }
}

}  // namespace medianfilter::frei0r
