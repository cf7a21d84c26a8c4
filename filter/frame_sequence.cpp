#include "filter/frame_sequence.h"

#include <optional>
#include <utility>

#include "filter/frame_steps.h"
#include "filter/interlace_judgement.h"
#include "filter/median_pass.h"

namespace medianfilter {
namespace {

bool InsideClip(const FrameBuffers& frame, int64_t frame_number) {
    return frame_number >= 0 && frame_number < frame.frame_count;
}

// The number the host is asked for: the neighbour's own number, wrapped to
// 32 bits only at the very ends of the range, where it lies outside any clip.
int32_t RequestedNumber(int64_t frame_number) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(frame_number)));
}

// A frame whose rows overlap reaches outside the host's images; one with no
// pixel reads nothing and goes through the sequence as usual.
bool HasOverlappingRows(const FrameGeometry& geometry) {
    return geometry.width > 0 && geometry.height > 0 && geometry.stride < geometry.width;
}

void ExchangeBuffers(FrameBuffers& frame) {
    std::swap(frame.current_image, frame.work_image);
}

void MarkPassedThrough(FrameReport* report) {
    if (report != nullptr) {
        report->passed_through = true;
    }
}

struct PassSlot {
    MedianWindow window;
    PassRows rows;
    TemporalGate gate;
};

PassSlot ChoosePassSlot(const LiveSettings& settings, const FrameGeometry& geometry, bool field_wanted,
                        const NeighbourFrames& neighbours) {
    const bool square = IsOn(settings.checkbox_values, kCheckWindow3x3);
    const bool field = StepsByField(geometry, field_wanted);
    const bool gate = IsOn(settings.checkbox_values, kCheckUseNeighbours) && neighbours.prev_image != nullptr;
    return PassSlot{square ? kSquareWindow : kCrossWindow, field ? kFieldRows : kAdjacentRows,
                    gate ? kWithGate : kNoGate};
}

MedianPassJob PassJob(const FilterState& state, WorkBuffers& buffers, const FrameBuffers& frame,
                      const NeighbourFrames& neighbours) {
    return MedianPassJob{frame.current_image,      frame.work_image,        neighbours.prev_image,
                         neighbours.next_image,    frame.geometry,          state.median_threshold,
                         state.temporal_threshold, &buffers};
}

// The passes the judgement's counts may run along with them, as the last
// frame's outcome says this one will need. After a progressive frame the
// first count runs the progressive pass. After a frame kept interlaced that
// pass would be wasted: the count runs alone and the two-pass check runs
// the field pass. After an overturned frame the count runs alone too and
// the two-pass check runs the progressive pass. With every pass by field
// the field pass is never wasted.
struct SpeculativeOffers {
    std::optional<FirstPassOffer> with_count;
    std::optional<BobPassOffer> with_bob_count;

    PassOffers Offers() const {
        return PassOffers{with_count ? &*with_count : nullptr, with_bob_count ? &*with_bob_count : nullptr};
    }
};

SpeculativeOffers OfferPasses(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings,
                              const FrameBuffers& frame, const NeighbourFrames& neighbours,
                              PassModeChoice mode_choice, StreamOutcome expected) {
    SpeculativeOffers offers;
    if (state.pass_count < 1) {
        return offers;
    }
    const bool always_field = mode_choice == PassModeChoice::kAlwaysField;
    const bool field_expected = always_field || expected == StreamOutcome::kInterlacedKept;
    const PassSlot slot = ChoosePassSlot(settings, frame.geometry, field_expected, neighbours);
    if (!field_expected && expected != StreamOutcome::kInterlacedOverturned) {
        const CountAndPassKernel kernel = state.kernels.count_and_pass[slot.window][slot.gate];
        if (kernel != nullptr) {
            offers.with_count = FirstPassOffer{kernel, PassJob(state, buffers, frame, neighbours)};
        }
        return offers;
    }
    const BobAndPassKernel kernel = state.kernels.bob_and_pass[slot.window][slot.rows][slot.gate];
    if (kernel != nullptr) {
        offers.with_bob_count = BobPassOffer{kernel, PassJob(state, buffers, frame, neighbours), slot.rows};
    }
    return offers;
}

// The passes from `first` on; the ones before it have run.
void RunPasses(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings, FrameBuffers& frame,
               bool field_wanted, const NeighbourFrames& neighbours, FrameReport* report, int32_t first) {
    const PassSlot slot = ChoosePassSlot(settings, frame.geometry, field_wanted, neighbours);
    const MedianPassKernel kernel = state.kernels.median_pass[slot.window][slot.rows][slot.gate];
    for (int32_t pass = first; pass < state.pass_count; ++pass) {
        const int64_t replaced = kernel(PassJob(state, buffers, frame, neighbours));
        ExchangeBuffers(frame);
        RecordPass(report, pass, replaced);
    }
}

}  // namespace

NeighbourFrames SelectNeighbourFrames(const FrameBuffers& frame, FrameServices& services) {
    const int64_t before = static_cast<int64_t>(frame.frame_index) - 1;
    const int64_t after = static_cast<int64_t>(frame.frame_index) + 1;
    const Pixel* prev_image = services.GetFrameImage(RequestedNumber(before));
    const Pixel* next_image = services.GetFrameImage(RequestedNumber(after));
    int64_t prev_number = before;
    if (before < 0) {
        prev_image = next_image;
        prev_number = after;
    }
    int64_t next_number = after;
    if (after >= frame.frame_count) {
        next_image = prev_image;
        next_number = prev_number;
    }
    if (!InsideClip(frame, prev_number) || !InsideClip(frame, next_number) || prev_image == nullptr ||
        next_image == nullptr) {
        return NeighbourFrames{};
    }
    return NeighbourFrames{prev_image, next_image};
}

void ProcessFrame(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings, FrameBuffers& frame,
                  FrameServices& services, FrameReport* report, PassModeChoice mode_choice) {
    if (!KernelsChosen(state) || HasOverlappingRows(frame.geometry) || !Ensure(buffers, frame.geometry)) {
        MarkPassedThrough(report);
        return;
    }
    NeighbourFrames neighbours;
    if (IsOn(settings.checkbox_values, kCheckUseNeighbours)) {
        neighbours = SelectNeighbourFrames(frame, services);
    }
    const StreamKey key = KeyOf(state, settings, frame.geometry);
    const StreamOutcome expected = ExpectedOutcome(buffers.stream_hint, key);
    const SpeculativeOffers offers =
        OfferPasses(state, buffers, settings, frame, neighbours, mode_choice, expected);
    const Judgement judgement = JudgeInterlace(state, buffers, settings, frame, services, report, offers.Offers(),
                                               state.pass_count >= 1);
    RecordOutcome(buffers.stream_hint, key, OutcomeOf(judgement));
    const bool field_wanted = judgement.interlaced || mode_choice == PassModeChoice::kAlwaysField;
    const bool field_mode = !judgement.comb_map_unavailable && StepsByField(frame.geometry, field_wanted);
    if (report != nullptr) {
        report->interlaced = judgement.interlaced;
        report->display_shown = judgement.show_judgement;
        report->passed_through = judgement.comb_map_unavailable;
        report->field_mode = field_mode;
    }
    if (judgement.comb_map_unavailable) {
        return;
    }
    if (judgement.show_judgement) {
        ExchangeBuffers(frame);
        return;
    }
    int32_t passes_done = 0;
    if (judgement.speculative_pass_done && (judgement.speculative_rows == kFieldRows) == field_mode) {
        ExchangeBuffers(frame);
        RecordPass(report, 0, judgement.speculative_replaced);
        passes_done = 1;
    }
    RunPasses(state, buffers, settings, frame, field_wanted, neighbours, report, passes_done);
}

}  // namespace medianfilter
