/*
 * Runs the filter core directly for one frame, with state and work buffers that live only for the
 * call. ReferenceServices stands in for the host: it takes its answers from the caller and logs
 * each request in the same form as the host under test, so the two logs can be compared.
 */
#include "tests/support/reference_run.h"

#include "filter/filter_state.h"
#include "filter/frame_sequence.h"
#include "filter/work_buffers.h"

namespace medianfilter::test_support {
namespace {

class ReferenceServices final : public FrameServices {
public:
    ReferenceServices(const ReferenceAnswers& answers, ServiceLog& log) : answers_(answers), log_(log) {}

    const Pixel* GetFrameImage(int32_t frame_number) override {
        log_.push_back(FrameImageCall(answers_.edit_handle, frame_number));
        return answers_.frame_image(frame_number);
    }
    int32_t IsWritingOutput() override {
        log_.push_back(WritingOutputCall(answers_.edit_handle));
        return answers_.writing_output;
    }

private:
    // Both members are references, so the answers and the log must outlive the services.
    const ReferenceAnswers& answers_;
    ServiceLog& log_;
};

}  // namespace

ReferenceOutcome RunScalarReference(const std::optional<FilterSettings>& at_update, const FilterSettings& at_proc,
                                    FrameBuffers& frame, const ReferenceAnswers& answers) {
    // Value-initialised: all zero, exactly as the plug-in's state at load.
    FilterState state{};
    WorkBuffers buffers{};
    ChooseKernels(state, CpuLevel::kScalar);
    if (at_update) {
        ComputeDerivedParameters(state, at_update->slider_values.data(), at_update->checkbox_values.data());
    }
    ReferenceOutcome outcome{};
    // Writes straight into the outcome's log, so the outcome has to exist first.
    ReferenceServices services(answers, outcome.log);
    // Kept because ProcessFrame may exchange the frame's two pointers.
    Pixel* const entry_current = frame.current_image;
    ProcessFrame(state, buffers, at_proc.Live(), frame, services, &outcome.report);
    Release(buffers);
    // Only the final position counts: one exchange gives true, two cancel out and give false.
    outcome.exchanged = frame.current_image != entry_current;
    return outcome;
}

}  // namespace medianfilter::test_support
