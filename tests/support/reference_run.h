#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "filter/frame_report.h"
#include "filter/frame_services.h"
#include "filter/settings.h"
#include "tests/support/service_log.h"

namespace medianfilter::test_support {

// How the reference's services answer: the image of a frame number (null
// for a frame the host has not), and IsWritingOutput. Calls are logged with
// `edit_handle`, the handle the host under test hands the plug-in.
struct ReferenceAnswers {
    std::function<const Pixel*(int32_t frame_number)> frame_image;
    int32_t writing_output;
    uintptr_t edit_handle;
};

struct ReferenceOutcome {
    bool exchanged;  // an odd number of exchanges
    ServiceLog log;
    FrameReport report;
};

// The scalar filter core run directly on `frame`, with a state and buffers
// of its own as at load: the derived parameters from `at_update` when given
// (none leaves them as loaded), then the frame under the live values
// `at_proc`. The frame's buffers are filtered in place and its pointers come
// back exchanged as the sequence left them.
ReferenceOutcome RunScalarReference(const std::optional<FilterSettings>& at_update, const FilterSettings& at_proc,
                                    FrameBuffers& frame, const ReferenceAnswers& answers);

}  // namespace medianfilter::test_support
