#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "filter/settings.h"
#include "plugin/callbacks.h"
#include "plugin/host_records.h"
#include "tests/filter/test_image.h"
#include "tests/support/native_services.h"
#include "tests/support/service_log.h"

namespace medianfilter::testing {

using test_support::FrameImageCall;
using test_support::ServiceCall;
using test_support::WritingOutputCall;

// What the host holds after one FilterProc call.
struct FrameResult {
    TestImage entry_current;  // the buffer that was current_image on entry
    TestImage entry_work;     // the buffer that was work_image on entry
    bool exchanged;           // the two pointers came back swapped
    bool record_otherwise_unchanged;
    int32_t return_value;

    // The image the host takes as the result: current_image on return.
    const TestImage& result() const { return exchanged ? entry_work : entry_current; }
    const TestImage& other() const { return exchanged ? entry_current : entry_work; }
};

// What the host's second buffer holds before a frame: leftovers.
inline constexpr Pixel kWorkLeftover{-1, -2, -3};

// A host of our own: it keeps the settings and a clip, hands frames to the
// plug-in's callbacks in records of its own, and records every service call.
class RecordingHost {
    // First, so that the members below may refer into it.
    test_support::NativeServices services_;

public:
    RecordingHost();
    // The records point into this object.
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    std::array<int32_t, kSliderCount> sliders;
    std::array<int32_t, kCheckboxCount> checkboxes;
    int32_t writing_output_answer = 1;
    std::vector<TestImage> clip;
    // Served for any frame number outside the clip; a test can make it one
    // that would change the result if it were used.
    std::optional<TestImage> outside_clip_image;
    // Answers for particular frame numbers in place of the above: the image,
    // or null where none is given.
    std::map<int32_t, std::optional<TestImage>> answers;
    // The frame_count the records state; the clip's length when unset.
    std::optional<int32_t> stated_frame_count;
    // The stride the records state; the image's own when unset.
    std::optional<int32_t> stated_stride;
    // Every service call, in order.
    test_support::ServiceLog& calls;

    void Update();
    // Runs frame `index` of the clip (or `frame`, when given, as that frame).
    FrameResult Run(int32_t index);
    FrameResult Run(int32_t index, const TestImage& frame);

    uintptr_t edit_handle() { return services_.edit_handle_number(); }

private:
    const Pixel* Answer(int32_t frame_number) const;

    plugin::FilterRecord filter_record_{};
};

}  // namespace medianfilter::testing
