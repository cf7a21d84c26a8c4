#include "tests/plugin/reference_run.h"

#include <memory>

#include "filter/filter_state.h"
#include "filter/frame_sequence.h"

namespace plugin_test {
namespace {

class ReferenceServices final : public medianfilter::FrameServices {
public:
    ReferenceServices(const ClipSource& clip, std::vector<ServiceCall>& calls) : clip_(clip), calls_(calls) {}

    const Pixel* GetFrameImage(int32_t frame_number) override {
        calls_.push_back({ServiceCall::Kind::kGetFrameImage, frame_number});
        return clip_.ImageOf(frame_number);
    }
    int32_t IsWritingOutput() override {
        calls_.push_back({ServiceCall::Kind::kIsWritingOutput, 0});
        return clip_.writing_output_answer;
    }

private:
    const ClipSource& clip_;
    std::vector<ServiceCall>& calls_;
};

}  // namespace

ReferenceResult RunReference(const std::optional<Settings>& at_update, const Settings& at_proc,
                             const FrameGeometry& geometry, Image current, Image work, int32_t frame_index,
                             const ClipSource& clip) {
    auto state = std::make_unique<medianfilter::FilterState>();
    medianfilter::WorkBuffers work_buffers{};
    medianfilter::ChooseKernels(*state, medianfilter::CpuLevel::kScalar);
    if (at_update) {
        medianfilter::ComputeDerivedParameters(*state, at_update->sliders.data(), at_update->checkboxes.data());
    }
    ReferenceResult result{};
    ReferenceServices services(clip, result.calls);
    medianfilter::FrameBuffers buffers{current.data(), work.data(), geometry, frame_index,
                                       static_cast<int32_t>(clip.frames.size())};
    medianfilter::ProcessFrame(*state, work_buffers, {at_proc.sliders.data(), at_proc.checkboxes.data()}, buffers,
                               services);
    medianfilter::Release(work_buffers);
    result.exchanged = buffers.current_image != current.data();
    result.current = result.exchanged ? work : current;
    result.work = result.exchanged ? current : work;
    return result;
}

}  // namespace plugin_test
