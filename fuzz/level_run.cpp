#include "fuzz/level_run.h"

#include <array>

#include "filter/frame_sequence.h"
#include "fuzz/fuzz_services.h"

namespace medianfilter::fuzz {
namespace {

// An empty vector may hold no storage at all; the exchange is told by the
// buffers' addresses, so each gets some.
void GiveAddress(std::vector<Pixel>& buffer) {
    buffer.reserve(1);
}

}  // namespace

bool SameReport(const FrameReport& a, const FrameReport& b) {
    for (int32_t pass = 0; pass < FrameReport::kMaxReportedPasses; ++pass) {
        if (a.replaced[pass] != b.replaced[pass]) {
            return false;
        }
    }
    return a.judged == b.judged && a.comb_count == b.comb_count && a.bob_checked == b.bob_checked &&
           a.bob_count == b.bob_count && a.interlaced == b.interlaced && a.field_mode == b.field_mode &&
           a.display_shown == b.display_shown && a.passed_through == b.passed_through &&
           a.passes_run == b.passes_run;
}

// Without choose_kernels, the state stays value-initialised and level has no effect.
LevelInstance::LevelInstance(CpuLevel level, bool choose_kernels, uint32_t fail_mask) {
    allocator.fail_mask = fail_mask;
    buffers.allocator = allocator.Hook();
    if (choose_kernels) {
        ChooseKernels(state, level);
    }
}

LevelInstance::~LevelInstance() {
    Release(buffers);
    Release(banded);
}

FrameOutcome RunFrame(LevelInstance& instance, const HostFrame& host, const FilterSettings& settings) {
    FrameOutcome outcome;
    outcome.entry_current = host.original;
    outcome.entry_work = host.stale_work;
    // This must follow the copies and precede every data() call: copying a vector need not carry
    // over capacity, and a later reserve could move the storage.
    GiveAddress(outcome.entry_current);
    GiveAddress(outcome.entry_work);
    const FramePlan& plan = host.plan;
    const std::array<const Pixel*, FuzzServices::kAnsweredRequests> images = {host.neighbours[0].data(),
                                                                            host.neighbours[1].data()};
    FuzzServices services(plan.position.frame_count, plan.answers, images,
                          host.poisoned ? host.poisoned->data() : nullptr, plan.writing_answer);
    FrameBuffers frame{outcome.entry_current.data(), outcome.entry_work.data(), plan.geometry,
                       plan.position.frame_index, plan.position.frame_count};
    ProcessFrame(instance.state, instance.buffers, settings.Live(), frame, services, &outcome.report);
    // ProcessFrame may swap the pointers in frame, but the vectors stay put, so comparing
    // addresses reveals an exchange.
    outcome.exchanged = frame.current_image == outcome.entry_work.data();
    const Pixel* other = outcome.exchanged ? outcome.entry_current.data() : outcome.entry_work.data();
    outcome.buffers_intact = (frame.current_image == outcome.entry_current.data() || outcome.exchanged) &&
                             frame.work_image == other;
    outcome.requests = services.requests();
    outcome.writing_questions = services.writing_questions();
    return outcome;
}

// Buffers are matched by their role on entry, so the same picture left in the other buffer counts
// as a difference.
bool SameOutcome(const FrameOutcome& a, const FrameOutcome& b) {
    return a.entry_current == b.entry_current && a.entry_work == b.entry_work && a.exchanged == b.exchanged &&
           a.buffers_intact == b.buffers_intact && SameReport(a.report, b.report) && a.requests == b.requests &&
           a.writing_questions == b.writing_questions;
}

}  // namespace medianfilter::fuzz
