#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "plugin/callbacks.h"
#include "plugin/host_records.h"
#include "tests/filter/test_image.h"

namespace medianfilter::testing {

struct ServiceCall {
    enum class Kind { kGetFrameImage, kIsWritingOutput };
    Kind kind;
    void* edit_handle;
    int32_t frame_number;  // GetFrameImage only

    bool operator==(const ServiceCall&) const = default;
};

inline ServiceCall FrameImageCall(void* handle, int32_t frame) {
    return ServiceCall{ServiceCall::Kind::kGetFrameImage, handle, frame};
}
inline ServiceCall WritingOutputCall(void* handle) {
    return ServiceCall{ServiceCall::Kind::kIsWritingOutput, handle, 0};
}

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

// A host of our own: it keeps the settings and a clip, hands frames to the
// plug-in's callbacks in records of its own, and records every service call.
class RecordingHost {
public:
    RecordingHost();
    // The records point into this object.
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    std::array<int32_t, 5> sliders;
    std::array<int32_t, 5> checkboxes;
    int32_t writing_output_answer = 1;
    std::vector<TestImage> clip;
    // Served for any frame number outside the clip; a test can make it one
    // that would change the result if it were used.
    std::optional<TestImage> outside_clip_image;
    std::vector<ServiceCall> calls;

    void Update();
    // Runs frame `index` of the clip (or `frame`, when given, as that frame).
    FrameResult Run(int32_t index);
    FrameResult Run(int32_t index, const TestImage& frame);

    void* edit_handle() { return &edit_handle_target_; }

private:
    static Pixel* MEDIANFILTER_HOST_CALL GetFrameImage(void* edit_handle, int32_t frame_number);
    static int32_t MEDIANFILTER_HOST_CALL IsWritingOutput(void* edit_handle);
    static RecordingHost& FromHandle(void* edit_handle);

    plugin::FilterRecord filter_record_{};
    plugin::HostServices services_{};
    // The handle identifies this host to its services; the plug-in only
    // passes it on.
    struct HandleTarget {
        RecordingHost* host;
    } edit_handle_target_{this};
};

}  // namespace medianfilter::testing
