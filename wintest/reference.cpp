#include "wintest/reference.h"

#include <memory>

#include "filter/filter_state.h"
#include "filter/frame_sequence.h"

namespace wintest {
namespace {

class ReferenceServices final : public medianfilter::FrameServices {
public:
    ReferenceServices(const Clip& clip, int32_t writing_output_answer, uint32_t edit_handle, ServiceLog& log)
        : clip_(clip), writing_output_answer_(writing_output_answer), edit_handle_(edit_handle), log_(log) {}

    const Pixel* GetFrameImage(int32_t frame_number) override {
        log_.push_back(ServiceCall{Service::kGetFrameImage, edit_handle_, frame_number});
        return clip_.ImageOf(frame_number);
    }
    int32_t IsWritingOutput() override {
        log_.push_back(ServiceCall{Service::kIsWritingOutput, edit_handle_, 0});
        return writing_output_answer_;
    }

private:
    const Clip& clip_;
    int32_t writing_output_answer_;
    uint32_t edit_handle_;
    ServiceLog& log_;
};

}  // namespace

ReferenceOutcome RunReference(const std::optional<SettingValues>& at_update, const SettingValues& at_proc,
                              ReferenceFrame frame, const Clip& clip, int32_t writing_output_answer,
                              uint32_t edit_handle) {
    // Value-initialised: all zero, exactly as the plug-in's state at load.
    auto state = std::make_unique<medianfilter::FilterState>();
    medianfilter::WorkBuffers work_buffers{};
    medianfilter::ChooseKernels(*state, medianfilter::CpuLevel::kScalar);
    if (at_update) {
        medianfilter::ComputeDerivedParameters(*state, at_update->sliders.data(), at_update->checkboxes.data());
    }
    ReferenceOutcome outcome{};
    ReferenceServices services(clip, writing_output_answer, edit_handle, outcome.log);
    // An empty vector may have no address of its own; stand-ins keep the two
    // buffers of a frame without pixels apart, so that an exchange shows.
    Pixel empty_current{};
    Pixel empty_work{};
    Pixel* current = frame.current.empty() ? &empty_current : frame.current.data();
    Pixel* work = frame.work.empty() ? &empty_work : frame.work.data();
    medianfilter::FrameBuffers buffers{current, work, frame.geometry, frame.frame_index, frame.frame_count};
    const medianfilter::LiveSettings live{at_proc.sliders.data(), at_proc.checkboxes.data()};
    medianfilter::ProcessFrame(*state, work_buffers, live, buffers, services, &outcome.report);
    medianfilter::Release(work_buffers);

    outcome.exchanged = buffers.current_image != current;
    outcome.current = outcome.exchanged ? frame.work : frame.current;
    outcome.work = outcome.exchanged ? frame.current : frame.work;
    return outcome;
}

}  // namespace wintest
