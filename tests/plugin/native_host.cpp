#include "tests/plugin/native_host.h"

namespace plugin_test {

const Pixel* ClipSource::ImageOf(int32_t frame_number) const {
    if (frame_number < 0 || frame_number >= static_cast<int32_t>(frames.size())) {
        return nullptr;
    }
    return frames[frame_number].data();
}

NativeHost::NativeHost(const FilterTable& table, const ClipSource& clip) : clip_(clip), record_(table) {
    services_.get_frame_image = &GetFrameImage;
    services_.is_writing_output = &IsWritingOutput;
    record_.slider_values = settings_.sliders.data();
    record_.checkbox_values = settings_.checkboxes.data();
    record_.host_services = &services_;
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
    frame.edit_handle = this;
    return frame;
}

Pixel* NativeHost::GetFrameImage(void* edit_handle, int32_t frame_number) {
    NativeHost& host = From(edit_handle);
    host.calls_.push_back({ServiceCall::Kind::kGetFrameImage, frame_number});
    // The host's images are only read by the filter.
    return const_cast<Pixel*>(host.clip_.ImageOf(frame_number));
}

int32_t NativeHost::IsWritingOutput(void* edit_handle) {
    NativeHost& host = From(edit_handle);
    host.calls_.push_back({ServiceCall::Kind::kIsWritingOutput, 0});
    return host.clip_.writing_output_answer;
}

}  // namespace plugin_test
