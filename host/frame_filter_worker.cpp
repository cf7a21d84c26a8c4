#include "host/frame_filter_worker.h"

#include <algorithm>

#include "host/clip_frame_services.h"
#include "host/frame_limits.h"
#include "host/picture_conversion.h"

namespace medianfilter::host {

FrameFilterWorker::FrameFilterWorker(const WorkerSetup& setup)
    : format_(setup.format),
      writing_output_answer_(setup.writing_output_answer),
      converter_(setup.format.bit_depth),
      filter_(setup.settings, FilterGeometry(setup.format), setup.comb_map, setup.instance) {
    const std::size_t pixels = static_cast<std::size_t>(format_.width) * static_cast<std::size_t>(format_.height);
    current_buffer_.resize(pixels);
    work_buffer_.resize(pixels);
}

void FrameFilterWorker::Filter(const FrameNeighbourhood& frame, bool keep_result, FilteredFrame& out) {
    const DecodedFrame& input = *frame.current;
    const std::vector<Pixel>& image = input.Image();
    std::copy(image.begin(), image.end(), current_buffer_.begin());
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
