/*
 * Connects a private copy of the filter table to the settings, the logging services and the clip,
 * so that what the plug-in asks during a callback is answered from the ClipSource.
 */
#include "tests/plugin/native_host.h"

namespace plugin_test {

const Pixel* ClipSource::ImageOf(int32_t frame_number) const {
    if (frame_number < 0 || frame_number >= static_cast<int32_t>(frames.size())) {
        return nullptr;
    }
    return frames[frame_number].data();
}

NativeHost::NativeHost(const FilterTable& table, const ClipSource& clip) : clip_(clip), record_(table) {
    // Captures this, which is one reason the host cannot be copied.
    services_.frame_image = [this](int32_t frame_number) { return clip_.ImageOf(frame_number); };
    // Taken once: a later change to the clip's answer does not reach the services.
    services_.writing_output_answer = clip_.writing_output_answer;
    services_.FillFilterRecord(record_, settings_.sliders.data(), settings_.checkboxes.data());
}

FrameRecord NativeHost::MakeFrame(Pixel* current, Pixel* work, const FrameGeometry& geometry, int32_t frame_index) {
    FrameRecord frame{};
    frame.current_image = current;
    frame.work_image = work;
    frame.width = geometry.width;
    frame.height = geometry.height;
    frame.stride = geometry.stride;
    frame.frame_index = frame_index;
    frame.frame_count = static_cast<int32_t>(clip_.frames.size());
    // The services find their own object through this handle, so a frame must carry the one from
    // the same host.
    frame.edit_handle = services_.edit_handle();
    return frame;
}

}  // namespace plugin_test
