/*
 * Translates the plug-in tests' types into those of the scalar reference, runs it on private
 * copies of the images, and puts the result into the form a test compares with the plug-in's.
 */
#include "tests/plugin/reference_run.h"

#include "tests/support/reference_run.h"

namespace plugin_test {
namespace {

medianfilter::FilterSettings AsFilterSettings(const Settings& settings) {
    return medianfilter::FilterSettings{settings.sliders, settings.checkboxes};
}

}  // namespace

// The images come by value, so the run filters its own copies and the caller's stay as they were.
ReferenceResult RunReference(const std::optional<Settings>& at_update, const Settings& at_proc,
                             const FrameGeometry& geometry, Image current, Image work, int32_t frame_index,
                             const ClipSource& clip, uintptr_t edit_handle) {
    std::optional<medianfilter::FilterSettings> update;
    if (at_update) {
        update = AsFilterSettings(*at_update);
    }
    medianfilter::FrameBuffers buffers{current.data(), work.data(), geometry, frame_index,
                                       static_cast<int32_t>(clip.frames.size())};
    const medianfilter::test_support::ReferenceAnswers answers{
        [&clip](int32_t frame_number) { return clip.ImageOf(frame_number); }, clip.writing_output_answer,
        edit_handle};
    medianfilter::test_support::ReferenceOutcome outcome =
        medianfilter::test_support::RunScalarReference(update, AsFilterSettings(at_proc), buffers, answers);
    ReferenceResult result{};
    result.exchanged = outcome.exchanged;
    // An exchange swaps the pointers in buffers, not the vectors. After one exchange current_image
    // points at the data of work, so work holds the image to report as current.
    result.current = outcome.exchanged ? work : current;
    result.work = outcome.exchanged ? current : work;
    result.calls = std::move(outcome.log);
    return result;
}

}  // namespace plugin_test
