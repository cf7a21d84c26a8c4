#pragma once

#include <cstdint>
#include <vector>

#include "filter/settings.h"
#include "filter/work_buffers.h"
#include "tests/filter/test_image.h"

namespace medianfilter::testing {

// Column buffers and a comb map that a test sizes for one geometry itself,
// seen through a WorkBuffers that owns nothing.
class SizedBuffers {
public:
    explicit SizedBuffers(const FrameGeometry& geometry);
    SizedBuffers(const SizedBuffers&) = delete;
    SizedBuffers& operator=(const SizedBuffers&) = delete;

    WorkBuffers* view() { return &view_; }
    Pixel* comb_map() { return comb_map_.data(); }

private:
    std::vector<int16_t> column_diff_;
    std::vector<int16_t> line_buffer_a_;
    std::vector<int16_t> line_buffer_b_;
    std::vector<Pixel> comb_map_;
    WorkBuffers view_{};
};

// The host's side of one frame for the steps: its neighbours (both or
// neither) and the answer of IsWritingOutput.
struct StepsHost {
    const TestImage* prev_image = nullptr;
    const TestImage* next_image = nullptr;
    int32_t writing_output_answer = 1;
};

struct StepsOutcome {
    TestImage current;  // the buffer current_image designates at the end
    TestImage work;
    bool exchanged;
    bool interlaced;
    bool display_shown;
    int64_t replaced_first_pass;
};

// What a frame becomes when the scalar steps are run one after the other
// on buffers sized for it: derived parameters from `settings`, the
// judgement (comb count, the bob image and its raw count, the display),
// then the passes with an exchange after each. The work buffer starts as
// `work`.
StepsOutcome RunScalarSteps(const FilterSettings& settings, const TestImage& frame, const TestImage& work,
                            const StepsHost& host);

}  // namespace medianfilter::testing
