#pragma once

#include <cstdint>
#include <functional>

#include "plugin/host_records.h"
#include "tests/support/service_log.h"

namespace medianfilter::test_support {

// The host's services as a host in this same process offers them to the
// plug-in: a HostServices record whose two entries answer through the
// members below and log every call with the edit handle they were handed.
class NativeServices {
public:
    using FrameImageAnswer = std::function<const Pixel*(int32_t frame_number)>;

    NativeServices();
    // The record and the handle point into this object.
    NativeServices(const NativeServices&) = delete;
    NativeServices& operator=(const NativeServices&) = delete;

    FrameImageAnswer frame_image;  // unset: every frame is answered null
    int32_t writing_output_answer = 1;
    ServiceLog log;

    plugin::HostServices* record() { return &record_; }
    // The handle to put into frame records; the services find their host by it.
    void* edit_handle() { return &handle_; }
    uintptr_t edit_handle_number() { return reinterpret_cast<uintptr_t>(edit_handle()); }

    // Points the host-filled words of a FilterRecord at the settings and at
    // these services.
    void FillFilterRecord(plugin::FilterRecord& record, int32_t* slider_values, int32_t* checkbox_values);

private:
    static Pixel* MEDIANFILTER_HOST_CALL GetFrameImage(void* edit_handle, int32_t frame_number);
    static int32_t MEDIANFILTER_HOST_CALL IsWritingOutput(void* edit_handle);
    static NativeServices& From(void* edit_handle);

    plugin::HostServices record_{};
    struct Handle {
        NativeServices* owner;
    } handle_{this};
};

}  // namespace medianfilter::test_support
