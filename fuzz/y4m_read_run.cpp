#include "fuzz/y4m_read_run.h"

#include <memory>

#include "filter/settings.h"
#include "fuzz/require.h"
#include "host/clip_frame_services.h"
#include "host/filter_instance.h"
#include "host/frame_limits.h"
#include "host/frame_window.h"
#include "host/host_error.h"
#include "host/picture_conversion.h"
#include "host/sample_planes.h"
#include "host/y4m_reader.h"

namespace medianfilter::fuzz {
namespace {

using host::DecodedFrame;
using host::FrameWindow;
using host::VideoFormat;

// Larger frames could only ever end truncated in an input of this target's
// size, which small frames show as well; they would only cost time.
constexpr std::size_t kMaxFuzzFrameBytes = std::size_t{1} << 20;
// Up to this depth every sample survives the trip to the filter's scale
// and back.
constexpr int32_t kMaxExactDepth = 12;

// Neighbour use is switched on over the defaults so that filtering involves the adjacent frames
// the window holds, not just the current one.
FilterSettings ReadPathSettings() {
    FilterSettings settings = DefaultSettings();
    settings.checkbox_values[kCheckUseNeighbours] = kCheckboxOn;
    return settings;
}

// expected_index is the number of frames already finished, so the first frame must be 0 and no
// number may be skipped or repeated.
void CheckNeighbourhood(const FrameWindow& window, const host::FrameNeighbourhood& neighbourhood,
                        int64_t expected_index) {
    const DecodedFrame& frame = window.current();
    Require(frame.index() == expected_index, "frames come out numbered in order");
    Require(neighbourhood.current.get() == &frame, "the neighbourhood is that of the current frame");
    Require(neighbourhood.ImageOf(frame.index()) == frame.Image().data(), "the window serves the current frame");
    Require((neighbourhood.ImageOf(frame.index() - 1) != nullptr) == (frame.index() > 0),
            "the window holds the previous frame exactly when there is one");
    const int32_t count = window.FrameCountForFilter();
    Require(neighbourhood.frame_count_for_filter == count, "the neighbourhood tells the filter the window's count");
    Require(count > frame.index(), "the clip the filter sees contains the current frame");
    // With a count of 6, frame 4 must come with frame 5 held; with a count of 5, frame 4 is the
    // last and asking for frame 5 must give null.
    Require((neighbourhood.ImageOf(frame.index() + 1) != nullptr) == (frame.index() + 1 < count),
            "the next frame is held exactly when the filter's clip goes on");
}

void CheckUntouchedEncodesBack(const VideoFormat& format, const host::SampleConverter& converter,
                               const DecodedFrame& frame) {
    const host::PixelPicture untouched = frame.Image();
    std::vector<uint8_t> samples;
    host::EncodePicture(format, converter, frame.raw().samples, frame.Image().data(), untouched.data(), samples);
    Require(samples == frame.raw().samples, "a frame left untouched encodes back to its input bit for bit");
}

void CheckFilteredEncoding(const VideoFormat& format, const host::SampleConverter& converter,
                           const DecodedFrame& frame, const Pixel* result, const std::vector<uint8_t>& samples) {
    Require(samples.size() == frame.raw().samples.size(), "an encoded frame has its input's size");
    const auto input_luma = host::Plane(format, frame.raw().samples.data(), host::PlaneIndex::kLuma);
    const auto output_luma = host::Plane(format, samples.data(), host::PlaneIndex::kLuma);
    std::vector<Pixel> decoded_again;
    // Above 12 bits decoded_again stays empty, which switches off the round-trip check in the loop
    // below; the check on kept luma still runs at every depth.
    if (format.bit_depth <= kMaxExactDepth) {
        host::DecodePicture(format, converter, samples, decoded_again);
    }
    for (int32_t y = 0; y < format.height; ++y) {
        for (int32_t x = 0; x < format.width; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(format.width) +
                                      static_cast<std::size_t>(x);
            // Only y is compared, so a pixel whose other components changed must still keep its
            // luma sample.
            if (result[index].y == frame.Image()[index].y) {
                Require(output_luma.Get(x, y) == input_luma.Get(x, y), "a luma the filter kept keeps its sample");
            }
            if (!decoded_again.empty()) {
                Require(decoded_again[index].y == result[index].y, "a filtered luma survives encoding exactly");
            }
        }
    }
}

void FilterAndEncode(host::FilterInstance& filter, const host::FrameNeighbourhood& neighbourhood,
                     const VideoFormat& format, const host::SampleConverter& converter) {
    const DecodedFrame& frame = *neighbourhood.current;
    host::PixelPicture current = frame.Image();
    std::vector<Pixel> work(current.size());
    FrameBuffers buffers{current.data(), work.data(), host::FilterGeometry(format), static_cast<int32_t>(frame.index()),
                         neighbourhood.frame_count_for_filter};
    host::ClipFrameServices services(neighbourhood, kWritingOutput);
    filter.Process(buffers, services, nullptr);
    std::vector<uint8_t> samples;
    host::EncodePicture(format, converter, frame.raw().samples, frame.Image().data(), buffers.current_image, samples);
    CheckFilteredEncoding(format, converter, frame, buffers.current_image, samples);
}

void ReadFrames(host::Y4mReader& reader, StreamOutcome& outcome) {
    const VideoFormat& format = reader.header().format;
    const host::SampleConverter converter(format.bit_depth);
    FrameWindow window(reader, converter);
    // One instance serves the whole stream, so whatever the filter keeps from one frame is there
    // for the next, and frames must reach it in order.
    host::FilterInstance filter(ReadPathSettings(), host::FilterGeometry(format), CombMapNeed::kNotNeeded);
    while (window.Advance()) {
        const host::FrameNeighbourhood neighbourhood = window.Neighbourhood();
        CheckNeighbourhood(window, neighbourhood, outcome.frames_read);
        const DecodedFrame& frame = window.current();
        Require(frame.Image().size() ==
                    static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height),
                "a decoded frame has a pixel for every luma sample");
        // Header line first, then samples, as they stand in the stream: the pieces are later
        // matched against the input from front to back.
        outcome.pieces.push_back(ReadPiece{true, frame.raw().header_line});
        outcome.pieces.push_back(
            ReadPiece{false, std::string(frame.raw().samples.begin(), frame.raw().samples.end())});
        CheckUntouchedEncodesBack(format, converter, frame);
        FilterAndEncode(filter, neighbourhood, format, converter);
        ++outcome.frames_read;
    }
    Require(window.FramesRead() >= outcome.frames_read, "the window hands out only frames that were read");
    // Advance returns false both at a clean end and after a failed read; the pending error tells
    // them apart, and an empty string means the stream ended cleanly.
    outcome.error = window.pending_error().value_or("");
}

}  // namespace

StreamOutcome ReadStream(const ReaderOpener& open) {
    StreamOutcome outcome;
    std::unique_ptr<host::Y4mReader> reader;
    try {
        // Only HostError counts as a rejected stream; any other exception passes through to the
        // caller.
        reader = open();
    } catch (const host::HostError& error) {
        outcome.error = error.what();
        return outcome;
    }
    outcome.opened = true;
    // The count and the header line are recorded before the size checks, so they are present even
    // for a stream that is then not taken.
    outcome.frame_count_from_size = reader->FrameCountFromSize();
    outcome.pieces.push_back(ReadPiece{true, reader->header().line});
    const VideoFormat& format = reader->header().format;
    try {
        host::CheckFrameSize(format);
    } catch (const host::HostError& error) {
        outcome.error = error.what();
        return outcome;
    }
    // An oversized frame ends the run with opened set, taken unset and no error, unlike a size the
    // host rejects, which leaves a message. A frame of exactly 1048576 bytes is still taken.
    if (host::FrameBytes(format) > kMaxFuzzFrameBytes) {
        return outcome;
    }
    outcome.taken = true;
    ReadFrames(*reader, outcome);
    return outcome;
}

}  // namespace medianfilter::fuzz
