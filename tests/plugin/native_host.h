/*
 * Plays the plug-in's host inside the test process. A test sets the settings, builds a frame with
 * MakeFrame and calls Update or Proc, which go through the callbacks in the host's own record; the
 * service calls made meanwhile collect in a log. The record points into the host's settings and
 * services, so the object must stay where it was built.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "filter/pixel.h"
#include "filter/settings.h"
#include "plugin/host_records.h"
#include "tests/support/native_services.h"
#include "tests/support/pixel_print.h"
#include "tests/support/service_log.h"

namespace plugin_test {

using medianfilter::FrameGeometry;
using medianfilter::Pixel;
using medianfilter::plugin::FilterRecord;
using medianfilter::plugin::FilterTable;
using medianfilter::plugin::FrameRecord;
using medianfilter::test_support::FrameImageCall;
using medianfilter::test_support::ServiceCall;
using medianfilter::test_support::ServiceLog;
using medianfilter::test_support::WritingOutputCall;

using Image = std::vector<Pixel>;

// Plain arrays, because the filter record takes a bare pointer to the first element of each.
struct Settings {
    std::array<int32_t, medianfilter::kSliderCount> sliders;
    std::array<int32_t, medianfilter::kCheckboxCount> checkboxes;
};

// The frames of a clip and the answer IsWritingOutput gives.
struct ClipSource {
    std::vector<Image> frames;
    int32_t writing_output_answer;

    const Pixel* ImageOf(int32_t frame_number) const;
};

// A host in the same process: its own FilterRecord copied from the table,
// settings arrays, services that log their calls, and frame records.
class NativeHost {
public:
    NativeHost(const FilterTable& table, const ClipSource& clip);
    NativeHost(const NativeHost&) = delete;
    NativeHost& operator=(const NativeHost&) = delete;

    // Assigns in place, so the addresses already stored in record_ stay valid and the next
    // callback reads the new values.
    void SetSettings(const Settings& settings) { settings_ = settings; }
    int32_t Update() { return record_.update_callback(&record_); }
    // The frame goes by address, so whatever the callback writes into it is visible to the caller.
    int32_t Proc(FrameRecord& frame) { return record_.proc_callback(&record_, &frame); }
    FrameRecord MakeFrame(Pixel* current, Pixel* work, const FrameGeometry& geometry, int32_t frame_index);
    // Grows over the host's whole life; nothing here clears it between calls.
    const ServiceLog& calls() const { return services_.log; }
    uintptr_t edit_handle() { return services_.edit_handle_number(); }

private:
    // Held by reference, so the clip must outlive the host.
    const ClipSource& clip_;
    Settings settings_{};
    medianfilter::test_support::NativeServices services_;
    FilterRecord record_;
};

}  // namespace plugin_test
