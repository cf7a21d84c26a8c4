#pragma once

#include <cstdint>
#include <vector>

#include "filter/frame_report.h"
#include "filter/work_buffers.h"
#include "host/filter_instance.h"
#include "host/frame_memory.h"
#include "host/frame_window.h"
#include "host/sample_conversion.h"
#include "host/video_format.h"

namespace medianfilter::host {

// One frame through the filter, ready to be written.
struct FilteredFrame {
    FrameNeighbourhood frame;
    FrameReport report;  // the output's samples are those of frame.current
    std::vector<Pixel> result;  // the filter's picture, kept only when asked for
};

// Which frames a worker filters band by band, of those whose settings
// allow it: those too large for its share of the cache, or (for tests of
// the bands on small frames) all of them.
enum class BandedFrames { kWhereTheyPay, kAlways };

// How every worker of a run filters: the same settings, layout and answers.
struct WorkerSetup {
    FilterSettings settings;
    VideoFormat format;
    CombMapNeed comb_map = CombMapNeed::kNotNeeded;
    InstanceSetup instance;
    int32_t writing_output_answer = kWritingOutput;
    BandedFrames banded_frames = BandedFrames::kWhereTheyPay;
};

// A filter of its own with the two frame buffers the editor hands it, as a
// separate editor process would have, so that workers share nothing but the
// decoded input they read.
class FrameFilterWorker {
public:
    // Throws HostError when the filter's working buffers cannot be grown.
    explicit FrameFilterWorker(const WorkerSetup& setup);

    // Filters frame.current with its neighbours and encodes the result over
    // that frame's samples, which the output then takes (once per frame
    // read). Throws HostError when the frame buffers cannot be had.
    void Filter(const FrameNeighbourhood& frame, bool keep_result, FilteredFrame& out);

private:
    // The decoded picture of the frame, and the buffer the filter gets as
    // its current_image: that picture itself or a copy of it.
    struct FilterInput {
        const PixelPicture& decoded;
        Pixel* current_image;
    };

    void GrowFrameBuffers();
    void GrowBandBuffers();
    void FilterInBands(const FrameNeighbourhood& frame, FilteredFrame& out);
    FilterInput InputFor(const DecodedFrame& input);
    FilterInput OwnInputFor(const DecodedFrame& input);

    VideoFormat format_;
    int32_t writing_output_answer_;
    SampleConverter converter_;
    FilterInstance filter_;
    PixelPicture current_buffer_;  // only for a filter that writes its input
    PixelPicture own_decoded_;     // only for a filter that asks for no neighbours
    PixelPicture work_buffer_;
    // A frame filtered band by band needs none of the three above.
    bool bands_pay_;
    int32_t band_rows_;
    PixelPicture band_source_;
    PixelPicture band_target_;
    // Where a frame's bands are encoded; it then takes the place of the
    // frame's samples, whose buffer serves the next frame the same way.
    std::vector<uint8_t> band_output_;
};

}  // namespace medianfilter::host
