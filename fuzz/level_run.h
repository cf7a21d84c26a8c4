#pragma once

#include <cstdint>
#include <vector>

#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/settings.h"
#include "filter/work_buffers.h"
#include "fuzz/failing_allocator.h"
#include "fuzz/host_frame.h"

namespace medianfilter::fuzz {

// One filter instance, as a host holds one between init and exit, filtering
// with the kernels of one instruction-set level.
struct LevelInstance {
    FailingAllocator allocator;
    FilterState state{};
    WorkBuffers buffers{};
    // The same instance's buffers for frames filtered band by band.
    WorkBuffers banded{};

    LevelInstance(CpuLevel level, bool choose_kernels, uint32_t fail_mask);
    ~LevelInstance();
    LevelInstance(const LevelInstance&) = delete;
    LevelInstance& operator=(const LevelInstance&) = delete;
};

// What one frame did to the host's two buffers, and what it asked.
struct FrameOutcome {
    std::vector<Pixel> entry_current;  // the buffer that was current_image on entry
    std::vector<Pixel> entry_work;     // the buffer that was work_image on entry
    bool exchanged = false;            // current_image now designates entry_work
    bool buffers_intact = true;        // the two pointers still designate the two buffers
    FrameReport report;
    std::vector<int32_t> requests;
    int32_t writing_questions = 0;
};

FrameOutcome RunFrame(LevelInstance& instance, const HostFrame& host, const FilterSettings& settings);

bool SameReport(const FrameReport& a, const FrameReport& b);

// Whether two runs ended alike, bit for bit.
bool SameOutcome(const FrameOutcome& a, const FrameOutcome& b);

}  // namespace medianfilter::fuzz
