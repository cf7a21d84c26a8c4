/*
 * Implements the host services as static functions that find their object through the edit handle.
 * Each call is logged before it is answered, so a null answer leaves an entry too.
 */
#include "tests/support/native_services.h"

namespace medianfilter::test_support {

NativeServices::NativeServices() {
    record_.get_frame_image = &NativeServices::GetFrameImage;
    record_.is_writing_output = &NativeServices::IsWritingOutput;
}

void NativeServices::FillFilterRecord(plugin::FilterRecord& record, int32_t* slider_values, int32_t* checkbox_values) {
    record.slider_values = slider_values;
    record.checkbox_values = checkbox_values;
    // Stores the address of a member, so this object must outlive every use of the filter record.
    record.host_services = &record_;
}

NativeServices& NativeServices::From(void* edit_handle) {
    // The handle is the address of handle_, whose owner was set to this object at construction.
    // Any other pointer here would be undefined behaviour.
    return *static_cast<Handle*>(edit_handle)->owner;
}

Pixel* MEDIANFILTER_HOST_CALL NativeServices::GetFrameImage(void* edit_handle, int32_t frame_number) {
    NativeServices& services = From(edit_handle);
    services.log.push_back(FrameImageCall(reinterpret_cast<uintptr_t>(edit_handle), frame_number));
    // The host's images are only read by the filter.
    return services.frame_image ? const_cast<Pixel*>(services.frame_image(frame_number)) : nullptr;
}

int32_t MEDIANFILTER_HOST_CALL NativeServices::IsWritingOutput(void* edit_handle) {
    NativeServices& services = From(edit_handle);
    services.log.push_back(WritingOutputCall(reinterpret_cast<uintptr_t>(edit_handle)));
    return services.writing_output_answer;
}

}  // namespace medianfilter::test_support
