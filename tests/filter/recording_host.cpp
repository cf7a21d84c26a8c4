/*
 * Plays the host for the plugin's entry points: it builds the filter record once, then hands
 * FilterProc a freshly marked frame record for each run. Run notes the record's bytes and buffer
 * pointers before the call and compares them afterwards, so the result tells whether the buffers
 * were exchanged and whether anything else was touched. Requests for frame images made during a
 * call come back through the services to Answer, which picks from the test's answers and clip.
 */
#include "tests/filter/recording_host.h"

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
    // Copying raw bytes rather than comparing fields is what brings the padding into the
    // comparison.
    RecordBytes bytes;
    std::memcpy(bytes.data(), &record, sizeof(record));
    for (const size_t offset : {offsetof(plugin::FrameRecord, current_image), offsetof(plugin::FrameRecord, work_image)}) {
        std::memset(bytes.data() + offset, 0, sizeof(Pixel*));
    }
    return bytes;
}

}  // namespace

RecordingHost::RecordingHost()
    : sliders(DefaultSettings().slider_values), checkboxes(DefaultSettings().checkbox_values), calls(services_.log) {
    // The callback keeps this, so the host must stay at the same address while the plugin can
    // still ask for frames.
    services_.frame_image = [this](int32_t frame_number) { return Answer(frame_number); };
    services_.FillFilterRecord(filter_record_, sliders.data(), checkboxes.data());
}

void RecordingHost::Update() {
    plugin::FilterUpdate(&filter_record_);
}

FrameResult RecordingHost::Run(int32_t index) {
    return Run(index, clip.at(static_cast<size_t>(index)));
}

FrameResult RecordingHost::Run(int32_t index, const TestImage& frame) {
    const FrameGeometry& geometry = frame.geometry();
    // The plugin filters copies held in the result, so the clip keeps its source pixels and Answer
    // still returns the unfiltered frame for this index.
    FrameResult result{frame, TestImage::Like(frame, kWorkLeftover), false, false, 0};
    plugin::FrameRecord record = MarkedFrameRecord();
    record.current_image = result.entry_current.data();
    record.work_image = result.entry_work.data();
    record.width = geometry.width;
    record.height = geometry.height;
    record.stride = stated_stride.value_or(geometry.stride);
    record.frame_index = index;
    record.frame_count = stated_frame_count.value_or(static_cast<int32_t>(clip.size()));
    record.edit_handle = services_.edit_handle();
    const plugin::FrameRecord before = record;
    // Taken from record itself, not from before, because a struct copy need not preserve padding
    // bytes.
    const RecordBytes bytes_before = BytesExceptBuffers(record);
    services_.writing_output_answer = writing_output_answer;

    result.return_value = plugin::FilterProc(&filter_record_, &record);

    result.exchanged = record.current_image == before.work_image && record.work_image == before.current_image;
    const bool unchanged_pointers =
        record.current_image == before.current_image && record.work_image == before.work_image;
    // A half exchange, such as both pointers naming the work image, fits neither case and gives
    // false, although the blanked bytes alone would match.
    result.record_otherwise_unchanged = (result.exchanged || unchanged_pointers) && BytesExceptBuffers(record) == bytes_before;
    return result;
}

const Pixel* RecordingHost::Answer(int32_t frame_number) const {
    // An entry here wins over the clip, even an empty one, which makes a frame inside the clip
    // unavailable. Otherwise, with three frames in the clip, 0 to 2 come from it, while -1 and 3
    // fall through to outside_clip_image.
    if (const auto answer = answers.find(frame_number); answer != answers.end()) {
        return answer->second ? answer->second->data() : nullptr;
    }
    if (frame_number >= 0 && frame_number < static_cast<int32_t>(clip.size())) {
        return clip[static_cast<size_t>(frame_number)].data();
    }
    return outside_clip_image ? outside_clip_image->data() : nullptr;
}

}  // namespace medianfilter::testing
