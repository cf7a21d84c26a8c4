#include "host/frame_filter_worker.h"

#include <algorithm>
#include <new>
#include <string>

#include "host/clip_frame_services.h"
#include "host/frame_limits.h"
#include "host/host_error.h"
#include "host/picture_conversion.h"
#include "host/sample_bands.h"

namespace medianfilter::host {
namespace {

// The two band buffers together: small enough to stay in a core's own
// cache with room for the samples a band reads and writes, large enough
// that the halo rows each band shares with the next are a small part of
// it.
constexpr std::size_t kBandBuffersBytes = std::size_t{1} << 20;

// A frame whose picture and filtered copy together fit a worker's share of
// the cache (a quarter of a 32 MB L3, within which four threads' sweeps
// still scale) goes whole: the fused count-and-pass kernels sweep it once,
// and bands would only add their halos and copies.
constexpr std::size_t kWholeFramePicturesBytes = std::size_t{8} << 20;

bool BandsPay(const VideoFormat& format, BandedFrames banded_frames) {
    const std::size_t picture_bytes =
        static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height) * sizeof(Pixel);
    return banded_frames == BandedFrames::kAlways || 2 * picture_bytes > kWholeFramePicturesBytes;
}

int32_t BandRowsFor(int32_t width) {
    const std::size_t row_bytes = static_cast<std::size_t>(width) * sizeof(Pixel);
    const auto buffer_rows = static_cast<int64_t>(kBandBuffersBytes / (2 * row_bytes));
    const int64_t band_rows = (buffer_rows - BandBufferRows(0)) / kBandRowMultiple * kBandRowMultiple;
    return static_cast<int32_t>(std::max<int64_t>(kBandRowMultiple, band_rows));
}

}  // namespace

FrameFilterWorker::FrameFilterWorker(const WorkerSetup& setup)
    : format_(setup.format),
      writing_output_answer_(setup.writing_output_answer),
      converter_(setup.format.bit_depth, setup.instance.cpu_cap),
      filter_(setup.settings, FilterGeometry(setup.format), setup.comb_map, setup.instance),
      bands_pay_(BandsPay(setup.format, setup.banded_frames)),
      band_rows_(BandRowsFor(setup.format.width)) {}

// Grown by the worker's own thread at its first frame, so that many workers
// fault their frame buffers in at once rather than one after the other
// before the run starts. A filter that only reads the frame it is handed
// gets the decoded picture itself and needs no buffer of its own for it;
// one that never asks for neighbours decodes into a buffer of its own.
void FrameFilterWorker::GrowFrameBuffers() {
    const std::size_t pixels = static_cast<std::size_t>(format_.width) * static_cast<std::size_t>(format_.height);
    if (work_buffer_.size() == pixels) {
        return;
    }
    try {
        if (filter_.WritesItsInput()) {
            current_buffer_.resize(pixels);
        }
        if (!filter_.AsksForNeighbours()) {
            own_decoded_.resize(pixels);
        }
        work_buffer_.resize(pixels);
    } catch (const std::bad_alloc&) {
        throw HostError("cannot allocate the frame buffers for " + std::to_string(format_.width) + "x" +
                        std::to_string(format_.height) + " frames");
    }
}

void FrameFilterWorker::GrowBandBuffers() {
    const std::size_t pixels =
        static_cast<std::size_t>(BandBufferRows(band_rows_)) * static_cast<std::size_t>(format_.width);
    if (band_source_.size() == pixels) {
        return;
    }
    try {
        band_source_.resize(pixels);
        band_target_.resize(pixels);
    } catch (const std::bad_alloc&) {
        throw HostError("cannot allocate the band buffers for " + std::to_string(format_.width) + "x" +
                        std::to_string(format_.height) + " frames");
    }
}

// A frame that no other frame reads and whose picture nobody keeps never
// needs a whole picture: its bands go from its samples through the cache
// and back, which spares the memory the traffic of two whole pictures.
void FrameFilterWorker::FilterInBands(const FrameNeighbourhood& frame, FilteredFrame& out) {
    GrowBandBuffers();
    out.frame = frame;
    out.report = FrameReport{};
    out.result.clear();
    const BandBuffers bands{band_source_.data(), band_target_.data(), band_rows_};
    frame.current->FilterSamples([&](std::vector<uint8_t>& samples) {
        band_output_.resize(samples.size());
        SampleBands rows(format_, converter_, samples, band_output_);
        filter_.ProcessInBands(bands, rows, &out.report);
        samples.swap(band_output_);
    });
}

// The filter takes the editor's buffers as writable, but one that only
// reads its input is handed the shared decoded picture itself: neighbours
// of other frames read it at the same time, and the encoding compares the
// result with it. One that writes it gets a copy of its own.
FrameFilterWorker::FilterInput FrameFilterWorker::InputFor(const DecodedFrame& input) {
    if (filter_.WritesItsInput()) {
        return FilterInput{input.ImageCopiedTo(current_buffer_.data()), current_buffer_.data()};
    }
    const PixelPicture& decoded = input.Image();
    return FilterInput{decoded, const_cast<Pixel*>(decoded.data())};
}

// A picture that no other frame reads is decoded into this worker's own
// buffer, which this worker's core used last: a picture from the frames'
// shared pool was last written and read on whichever core had it before,
// and taking its memory over from there cost four workers half as much
// time again as one.
FrameFilterWorker::FilterInput FrameFilterWorker::OwnInputFor(const DecodedFrame& input) {
    if (filter_.WritesItsInput()) {
        DecodePicture(format_, converter_, input.raw().samples, own_decoded_, current_buffer_.data());
        return FilterInput{own_decoded_, current_buffer_.data()};
    }
    DecodePicture(format_, converter_, input.raw().samples, own_decoded_);
    return FilterInput{own_decoded_, own_decoded_.data()};
}

void FrameFilterWorker::Filter(const FrameNeighbourhood& frame, bool keep_result, FilteredFrame& out) {
    if (bands_pay_ && !keep_result && !filter_.AsksForNeighbours() && filter_.FiltersInBands()) {
        FilterInBands(frame, out);
        return;
    }
    GrowFrameBuffers();
    const DecodedFrame& input = *frame.current;
    // A result kept for snapshots goes with the frame's own picture.
    const bool shared = keep_result || filter_.AsksForNeighbours();
    const FilterInput filter_input = shared ? InputFor(input) : OwnInputFor(input);
    const PixelPicture& image = filter_input.decoded;
    FrameBuffers buffers{filter_input.current_image, work_buffer_.data(), FilterGeometry(format_),
                         static_cast<int32_t>(input.index()), frame.frame_count_for_filter};
    ClipFrameServices services(frame, writing_output_answer_);
    out.frame = frame;
    out.report = FrameReport{};
    filter_.Process(buffers, services, &out.report);
    if (shared) {
        input.EncodeOverSamples(buffers.current_image);
    } else {
        input.EncodeOverSamples(image.data(), buffers.current_image);
    }
    if (keep_result) {
        out.result.assign(buffers.current_image, buffers.current_image + image.size());
    } else {
        out.result.clear();
    }
}

}  // namespace medianfilter::host
