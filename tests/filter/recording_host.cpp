#include "tests/filter/recording_host.h"

#include "filter/settings.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace medianfilter::testing {
namespace {

constexpr uint32_t kReservedWordMarker = 0xa5a5a5a5u;

plugin::FrameRecord MarkedFrameRecord() {
    plugin::FrameRecord record;
    std::memset(&record, 0xa5, sizeof(record));
    record.reserved_0 = kReservedWordMarker;
    return record;
}

using RecordBytes = std::array<unsigned char, sizeof(plugin::FrameRecord)>;

// The record's bytes with the two buffer pointers blanked out, padding and
// all, so that a stray write anywhere else shows.
RecordBytes BytesExceptBuffers(const plugin::FrameRecord& record) {
    RecordBytes bytes;
    std::memcpy(bytes.data(), &record, sizeof(record));
    for (const size_t offset : {offsetof(plugin::FrameRecord, current_image), offsetof(plugin::FrameRecord, work_image)}) {
        std::memset(bytes.data() + offset, 0, sizeof(Pixel*));
    }
    return bytes;
}

}  // namespace

RecordingHost::RecordingHost()
    : sliders{40, 1, 50, 50, 50}, checkboxes{kCheckboxOn, kCheckboxOn, kCheckboxOff, kCheckboxOff, kCheckboxOff} {
    services_.get_frame_image = &RecordingHost::GetFrameImage;
    services_.is_writing_output = &RecordingHost::IsWritingOutput;
    filter_record_.slider_values = sliders.data();
    filter_record_.checkbox_values = checkboxes.data();
    filter_record_.host_services = &services_;
}

void RecordingHost::Update() {
    plugin::FilterUpdate(&filter_record_);
}

FrameResult RecordingHost::Run(int32_t index) {
    return Run(index, clip.at(static_cast<size_t>(index)));
}

FrameResult RecordingHost::Run(int32_t index, const TestImage& frame) {
    const FrameGeometry& geometry = frame.geometry();
    FrameResult result{frame, TestImage(geometry.width, geometry.height, geometry.stride, Pixel{-1, -2, -3}), false,
                       false, 0};
    plugin::FrameRecord record = MarkedFrameRecord();
    record.current_image = result.entry_current.data();
    record.work_image = result.entry_work.data();
    record.width = geometry.width;
    record.height = geometry.height;
    record.stride = geometry.stride;
    record.frame_index = index;
    record.frame_count = static_cast<int32_t>(clip.size());
    record.edit_handle = edit_handle();
    const plugin::FrameRecord before = record;
    const RecordBytes bytes_before = BytesExceptBuffers(record);

    result.return_value = plugin::FilterProc(&filter_record_, &record);

    result.exchanged = record.current_image == before.work_image && record.work_image == before.current_image;
    const bool unchanged_pointers =
        record.current_image == before.current_image && record.work_image == before.work_image;
    result.record_otherwise_unchanged = (result.exchanged || unchanged_pointers) && BytesExceptBuffers(record) == bytes_before;
    return result;
}

RecordingHost& RecordingHost::FromHandle(void* edit_handle) {
    return *static_cast<HandleTarget*>(edit_handle)->host;
}

Pixel* MEDIANFILTER_HOST_CALL RecordingHost::GetFrameImage(void* edit_handle, int32_t frame_number) {
    RecordingHost& host = FromHandle(edit_handle);
    host.calls.push_back(FrameImageCall(edit_handle, frame_number));
    if (frame_number >= 0 && frame_number < static_cast<int32_t>(host.clip.size())) {
        return host.clip[static_cast<size_t>(frame_number)].data();
    }
    return host.outside_clip_image ? host.outside_clip_image->data() : nullptr;
}

int32_t MEDIANFILTER_HOST_CALL RecordingHost::IsWritingOutput(void* edit_handle) {
    RecordingHost& host = FromHandle(edit_handle);
    host.calls.push_back(WritingOutputCall(edit_handle));
    return host.writing_output_answer;
}

}  // namespace medianfilter::testing
