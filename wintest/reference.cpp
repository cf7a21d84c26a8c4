/*
 * Runs the scalar reference filter over one frame and reports its pictures, calls and frame
 * report. The settings are converted to the filter's own type, the frame's two vectors serve
 * directly as its buffers, and both go into the outcome in the order the run left them.
 */
#include "wintest/reference.h"

#include "tests/support/reference_run.h"

namespace wintest {
namespace {

medianfilter::FilterSettings AsFilterSettings(const SettingValues& values) {
    return medianfilter::FilterSettings{values.sliders, values.checkboxes};
}

}  // namespace

// The frame comes by value, so the filter works on this function's own vectors and not on the
// caller's.
ReferenceOutcome RunReference(const std::optional<SettingValues>& at_update, const SettingValues& at_proc,
                              ReferenceFrame frame, const Clip& clip, int32_t writing_output_answer,
                              uint32_t edit_handle) {
    std::optional<medianfilter::FilterSettings> update;
    if (at_update) {
        update = AsFilterSettings(*at_update);
    }
    // An empty vector may have no address of its own; stand-ins keep the two
    // buffers of a frame without pixels apart, so that an exchange shows.
    Pixel empty_current{};
    Pixel empty_work{};
    Pixel* current = frame.current.empty() ? &empty_current : frame.current.data();
    Pixel* work = frame.work.empty() ? &empty_work : frame.work.data();
    medianfilter::FrameBuffers buffers{current, work, frame.geometry, frame.frame_index, frame.frame_count};
    const medianfilter::test_support::ReferenceAnswers answers{
        [&clip](int32_t frame_number) { return clip.ImageOf(frame_number); }, writing_output_answer, edit_handle};
    medianfilter::test_support::ReferenceOutcome run =
        medianfilter::test_support::RunScalarReference(update, AsFilterSettings(at_proc), buffers, answers);

    ReferenceOutcome outcome{};
    outcome.exchanged = run.exchanged;
    // An exchange changes which buffer is current but moves no pixels between the vectors, so
    // after an odd number the current picture lies in frame.work.
    outcome.current = run.exchanged ? frame.work : frame.current;
    outcome.work = run.exchanged ? frame.current : frame.work;
    outcome.log = std::move(run.log);
    outcome.report = run.report;
    return outcome;
}

}  // namespace wintest
