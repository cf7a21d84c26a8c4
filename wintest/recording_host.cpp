#include "wintest/recording_host.h"

#include <cstring>

#include "wintest/host_layout.h"

namespace wintest {

RecordingHost::RecordingHost(const Clip& clip, int32_t writing_output_answer)
    : clip_(clip), writing_output_answer_(writing_output_answer), services_(services::kBytes),
      handle_(sizeof(RecordingHost*)) {
    RecordingHost* self = this;
    std::memcpy(handle_.data(), &self, sizeof self);
    // Entries the plug-in has no business calling still lead somewhere that
    // tells on it.
    for (std::size_t entry = 0; entry < services::kEntries; ++entry) {
        WriteWord(services_.data(), entry * kWordBytes, AddressWord(&OtherService));
    }
    WriteWord(services_.data(), services::kGetFrameImage, AddressWord(&GetFrameImage));
    WriteWord(services_.data(), services::kIsWritingOutput, AddressWord(&IsWritingOutput));
}

uint32_t RecordingHost::EditHandle() const {
    return AddressWord(handle_.TrapAddress());
}

uint32_t RecordingHost::ServicesAddress() const {
    return AddressWord(services_.data());
}

// Takes the service's first argument in place: under cdecl it lies on the
// stack where the caller put it, so its address tells the caller's alignment.
RecordingHost& RecordingHost::From(void* const& edit_handle) {
    constexpr uintptr_t kStackAlignment = 16;
    RecordingHost* host = nullptr;
    std::memcpy(&host, static_cast<const unsigned char*>(edit_handle) - sizeof host, sizeof host);
    if (reinterpret_cast<uintptr_t>(&edit_handle) % kStackAlignment != 0) {
        ++host->misaligned_calls_;
    }
    return *host;
}

const Pixel* __cdecl RecordingHost::GetFrameImage(void* edit_handle, int32_t frame_number) {
    RecordingHost& host = From(edit_handle);
    host.log_.push_back(ServiceCall{Service::kGetFrameImage, AddressWord(edit_handle), frame_number});
    return host.clip_.ImageOf(frame_number);
}

int32_t __cdecl RecordingHost::IsWritingOutput(void* edit_handle) {
    RecordingHost& host = From(edit_handle);
    host.log_.push_back(ServiceCall{Service::kIsWritingOutput, AddressWord(edit_handle), 0});
    return host.writing_output_answer_;
}

int32_t __cdecl RecordingHost::OtherService(void* edit_handle) {
    RecordingHost& host = From(edit_handle);
    host.log_.push_back(ServiceCall{Service::kOther, AddressWord(edit_handle), 0});
    return 0;
}

}  // namespace wintest
