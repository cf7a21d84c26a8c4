/*
 * Filters one frame by plain sequential calls, giving a result that tests can compare against. The
 * judgement runs first and may use the work image as scratch for the bob image or the display. Its
 * verdict then sets the mode of the median passes, each of which reads current and writes work
 * before the two are swapped. One set of column buffers serves both counts and every pass, so the
 * steps cannot overlap.
 */
#include "tests/filter/scalar_steps.h"

#include <utility>

#include "filter/comb_detector.h"
#include "filter/filter_state.h"
#include "filter/interlace_judgement.h"
#include "filter/median_pass.h"

namespace medianfilter::testing {
namespace {

size_t Rows(const FrameGeometry& geometry) {
    return static_cast<size_t>(geometry.height > 0 ? geometry.height : 0);
}

// The last row needs only its width, not a full stride: width 70, height 17, stride 73 gives 16 *
// 73 + 70 = 1238. Without the early return, a height of 0 would wrap the unsigned subtraction.
size_t CombMapPixels(const FrameGeometry& geometry) {
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    return (Rows(geometry) - 1) * static_cast<size_t>(geometry.stride) + static_cast<size_t>(geometry.width);
}

struct JudgementSteps {
    bool interlaced = false;
    bool display_shown = false;
};

JudgementSteps Judge(const FilterState& state, const FilterSettings& settings, const TestImage& current,
                     TestImage& work, const StepsHost& host, SizedBuffers& buffers) {
    JudgementSteps steps;
    const int32_t* checkboxes = settings.checkbox_values.data();
    if (!IsOn(checkboxes, kCheckInterlace)) {
        return steps;
    }
    steps.display_shown = host.writing_output_answer != kWritingOutput && IsOn(checkboxes, kCheckShowJudgement);
    const FrameGeometry& geometry = current.geometry();
    const int32_t count = CountCombs(CombCountJob{current.data(), geometry, state.comb_level, buffers.view(),
                                                  steps.display_shown ? buffers.comb_map() : nullptr});
    // A count equal to the limit stays progressive; only one past it leads to the bob check.
    if (count > CombCountLimit(settings.slider_values.data())) {
        steps.interlaced = true;
        if (IsOn(checkboxes, kCheckTwoPass)) {
            BuildBobImage(geometry, current.data(), work.data());
            const int32_t bob_count =
                CountCombsRaw(CombCountJob{work.data(), geometry, state.comb_level, buffers.view(), nullptr});
            // The bob count can only overturn the verdict. At a limit of 170, a count of 170 keeps
            // the frame interlaced and 171 clears it.
            steps.interlaced = bob_count <= BobCountLimit(settings.slider_values.data());
        }
    }
    // Drawn last, since it needs the final verdict and writes to the work image that the bob count
    // reads.
    if (steps.display_shown) {
        RenderJudgementDisplay(geometry, buffers.comb_map(), work.data(), steps.interlaced);
    }
    return steps;
}

}  // namespace

SizedBuffers::SizedBuffers(const FrameGeometry& geometry)
    : column_diff_(Rows(geometry)),
      line_buffer_a_(Rows(geometry)),
      line_buffer_b_(Rows(geometry)),
      comb_map_(CombMapPixels(geometry)) {
    // These pointers stay valid because the vectors are never resized after construction.
    view_.column_diff = column_diff_.data();
    view_.line_buffer_a = line_buffer_a_.data();
    view_.line_buffer_b = line_buffer_b_.data();
    view_.row_capacity = geometry.height;
    view_.comb_map = comb_map_.data();
    view_.comb_map_slots = static_cast<int64_t>(comb_map_.size());
}

StepsOutcome RunScalarSteps(const FilterSettings& settings, const TestImage& frame, const TestImage& work,
                            const StepsHost& host) {
    FilterState state{};
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    SizedBuffers buffers(frame.geometry());
    StepsOutcome outcome{frame, work, false, false, false, 0};
    const JudgementSteps judgement = Judge(state, settings, outcome.current, outcome.work, host, buffers);
    outcome.interlaced = judgement.interlaced;
    outcome.display_shown = judgement.display_shown;
    // The display replaces filtering: no pass runs and replaced_first_pass stays 0.
    if (judgement.display_shown) {
        std::swap(outcome.current, outcome.work);
        outcome.exchanged = true;
        return outcome;
    }
    const int32_t* checkboxes = settings.checkbox_values.data();
    // Only prev_image is tested, yet next_image is dereferenced too when the gate is on.
    const bool gate = IsOn(checkboxes, kCheckUseNeighbours) && host.prev_image != nullptr;
    const MedianPassMode mode{IsOn(checkboxes, kCheckWindow3x3), judgement.interlaced, gate};
    for (int32_t pass = 0; pass < state.pass_count; ++pass) {
        // Built anew for each pass, because the swap changes which image is read and which is
        // written.
        const MedianPassJob job{outcome.current.data(),
                                outcome.work.data(),
                                gate ? host.prev_image->data() : nullptr,
                                gate ? host.next_image->data() : nullptr,
                                frame.geometry(),
                                state.median_threshold,
                                state.temporal_threshold,
                                buffers.view()};
        const int64_t replaced = MedianPass(job, mode);
        if (pass == 0) {
            outcome.replaced_first_pass = replaced;
        }
        std::swap(outcome.current, outcome.work);
        // Ends true after an odd number of passes; with 0 passes nothing is exchanged.
        outcome.exchanged = !outcome.exchanged;
    }
    return outcome;
}

}  // namespace medianfilter::testing
