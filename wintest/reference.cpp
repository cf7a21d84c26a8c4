#include "wintest/reference.h"

#include "tests/support/reference_run.h"

namespace wintest {
namespace {

medianfilter::FilterSettings AsFilterSettings(const SettingValues& values) {
    return medianfilter::FilterSettings{values.sliders, values.checkboxes};
}

}  // namespace

ReferenceOutcome RunReference(const std::optional<SettingValues>& at_update, const SettingValues& at_proc,
                              ReferenceFrame frame, const Clip& clip, int32_t writing_output_answer,
                              uint32_t edit_handle) {
    std::optional<medianfilter::FilterSettings> update;
    if (at_update) {
        update = AsFilterSettings(*at_update);
    }
    medianfilter::FrameBuffers buffers{frame.current.data(), frame.work.data(), frame.geometry, frame.frame_index,
                                       frame.frame_count};
    const medianfilter::test_support::ReferenceAnswers answers{
        [&clip](int32_t frame_number) { return clip.ImageOf(frame_number); }, writing_output_answer, edit_handle};
    medianfilter::test_support::ReferenceOutcome run =
        medianfilter::test_support::RunScalarReference(update, AsFilterSettings(at_proc), buffers, answers);

    ReferenceOutcome outcome{};
    outcome.exchanged = run.exchanged;
    outcome.current = run.exchanged ? frame.work : frame.current;
    outcome.work = run.exchanged ? frame.current : frame.work;
    outcome.log = std::move(run.log);
    outcome.report = run.report;
    return outcome;
}

}  // namespace wintest
