#include "plugin/callbacks.h"

#include "filter/filter_state.h"
#include "filter/frame_sequence.h"
#include "filter/work_buffers.h"

namespace medianfilter::plugin {
namespace {

constexpr int32_t kCallbackDone = 1;

// The sizes that starting the filter prepares for: 580 rows, and a comb map
// of 860 by 580 pixels. Larger frames grow the buffers when they come.
constexpr FrameGeometry kInitialGeometry{860, 580, 860};

// The plug-in's one process-wide instance: constant-initialised, so loading
// the library runs no code of the filter's.
struct PluginInstance {
    FilterState state;
    WorkBuffers buffers;
};
constinit PluginInstance g_instance{};

// Reaches the host's services for one frame; edit_handle is only passed on.
class HostFrameServices final : public FrameServices {
public:
    HostFrameServices(const HostServices* services, void* edit_handle)
        : services_(services), edit_handle_(edit_handle) {}

    const Pixel* GetFrameImage(int32_t frame_number) override {
        return services_->get_frame_image(edit_handle_, frame_number);
    }
    int32_t IsWritingOutput() override { return services_->is_writing_output(edit_handle_); }

private:
    const HostServices* services_;
    void* edit_handle_;
};

FrameBuffers ReadFrame(const FrameRecord& record) {
    return FrameBuffers{record.current_image,
                        record.work_image,
                        FrameGeometry{record.width, record.height, record.stride},
                        record.frame_index,
                        record.frame_count};
}

// Only the two buffer pointers of the host's record are ever written, and
// only when the sequence exchanged them.
void WriteBackBuffers(const FrameBuffers& frame, FrameRecord& record) {
    if (frame.current_image != record.current_image) {
        record.current_image = frame.current_image;
        record.work_image = frame.work_image;
    }
}

}  // namespace

int32_t MEDIANFILTER_HOST_CALL FilterInit(FilterRecord* /*ignored*/) {
    ChooseKernels(g_instance.state, CpuCapFromEnvironment());
    // A new run of the host: the frames before say nothing about the next.
    g_instance.buffers.stream_hint = StreamHint{};
    // A failure here is not final: every frame grows the buffers it needs.
    Ensure(g_instance.buffers, kInitialGeometry, CombMapNeed::kNeeded);
    return kCallbackDone;
}

int32_t MEDIANFILTER_HOST_CALL FilterExit(FilterRecord* /*ignored*/) {
    Release(g_instance.buffers);
    return kCallbackDone;
}

int32_t MEDIANFILTER_HOST_CALL FilterUpdate(FilterRecord* filter) {
    ComputeDerivedParameters(g_instance.state, filter->slider_values, filter->checkbox_values);
    return kCallbackDone;
}

int32_t MEDIANFILTER_HOST_CALL FilterProc(FilterRecord* filter, FrameRecord* frame) {
    const LiveSettings settings{filter->slider_values, filter->checkbox_values};
    HostFrameServices services(filter->host_services, frame->edit_handle);
    FrameBuffers buffers = ReadFrame(*frame);
    ProcessFrame(g_instance.state, g_instance.buffers, settings, buffers, services);
    WriteBackBuffers(buffers, *frame);
    return kCallbackDone;
}

}  // namespace medianfilter::plugin
