#include "host/frame_filter_worker.h"

#include <algorithm>
#include <new>
#include <string>

#include "host/clip_frame_services.h"
#include "host/frame_limits.h"
#include "host/host_error.h"
#include "host/picture_conversion.h"

namespace medianfilter::host {

FrameFilterWorker::FrameFilterWorker(const WorkerSetup& setup)
    : format_(setup.format),
      writing_output_answer_(setup.writing_output_answer),
      converter_(setup.format.bit_depth, setup.instance.cpu_cap),
      filter_(setup.settings, FilterGeometry(setup.format), setup.comb_map, setup.instance) {}

// Grown by the worker's own thread at its first frame, so that many workers
// fault their frame buffers in at once rather than one after the other
// before the run starts.
void FrameFilterWorker::GrowFrameBuffers() {
    const std::size_t pixels = static_cast<std::size_t>(format_.width) * static_cast<std::size_t>(format_.height);
    if (current_buffer_.size() == pixels) {
        return;
    }
    try {
        current_buffer_.resize(pixels);
        work_buffer_.resize(pixels);
    } catch (const std::bad_alloc&) {
        throw HostError("cannot allocate the frame buffers for " + std::to_string(format_.width) + "x" +
                        std::to_string(format_.height) + " frames");
    }
}

void FrameFilterWorker::Filter(const FrameNeighbourhood& frame, bool keep_result, FilteredFrame& out) {
    GrowFrameBuffers();
    const DecodedFrame& input = *frame.current;
    const std::vector<Pixel>& image = input.ImageCopiedTo(current_buffer_.data());
    FrameBuffers buffers{current_buffer_.data(), work_buffer_.data(), FilterGeometry(format_),
                         static_cast<int32_t>(input.index()), frame.frame_count_for_filter};
    ClipFrameServices services(frame, writing_output_answer_);
    out.frame = frame;
    out.report = FrameReport{};
    filter_.Process(buffers, services, &out.report);
    EncodePicture(format_, converter_, input.raw().samples, image.data(), buffers.current_image, out.output_samples);
    if (keep_result) {
        out.result.assign(buffers.current_image, buffers.current_image + image.size());
    } else {
        out.result.clear();
    }
}

}  // namespace medianfilter::host
