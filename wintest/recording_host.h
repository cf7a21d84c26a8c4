#pragma once

#include "wintest/clip.h"
#include "wintest/guarded_block.h"
#include "wintest/service_call.h"

namespace wintest {

// The host's side of the services for one frame: a HostServices record of
// cdecl functions that answer from a clip and log every call. The edit
// handle handed to the plug-in is the first address of an inaccessible page,
// so following it faults; the word just below it leads the services back to
// their host.
class RecordingHost {
public:
    RecordingHost(const Clip& clip, int32_t writing_output_answer);
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    uint32_t EditHandle() const;
    uint32_t ServicesAddress() const;
    const GuardedBlock& ServicesRecord() const { return services_; }
    const ServiceLog& log() const { return log_; }
    // Calls that arrived on a stack not aligned to 16 bytes. The plug-in is
    // entered on a stack 4 bytes off; only if it realigned on entry are its
    // own calls aligned again.
    int32_t misaligned_calls() const { return misaligned_calls_; }

private:
    static RecordingHost& From(void* const& edit_handle);
    static const Pixel* __cdecl GetFrameImage(void* edit_handle, int32_t frame_number);
    static int32_t __cdecl IsWritingOutput(void* edit_handle);
    static int32_t __cdecl OtherService(void* edit_handle);

    const Clip& clip_;
    int32_t writing_output_answer_;
    GuardedBlock services_;
    GuardedBlock handle_;
    ServiceLog log_;
    int32_t misaligned_calls_ = 0;
};

}  // namespace wintest
