#include "host/clip_filter.h"

#include <algorithm>
#include <memory>

#include "host/clip_frame_services.h"
#include "host/file_identity.h"
#include "host/filter_instance.h"
#include "host/frame_limits.h"
#include "host/frame_window.h"
#include "host/host_error.h"
#include "host/picture_conversion.h"
#include "host/progress.h"
#include "host/snapshot_maker.h"
#include "host/stats_writer.h"
#include "host/y4m_reader.h"
#include "host/y4m_writer.h"

namespace medianfilter::host {
namespace {

// The display replaces the picture only while the editor previews, so with
// --show-judgement this host answers that it is previewing.
int32_t WritingOutputAnswer(const FilterSettings& settings) {
    return IsOn(settings.checkbox_values.data(), kCheckShowJudgement) ? kPreviewing : kWritingOutput;
}

CombMapNeed OutputCombMapNeed(const HostOptions& options) {
    const int32_t* checkboxes = options.settings.checkbox_values.data();
    const bool in_output = IsOn(checkboxes, kCheckInterlace) && IsOn(checkboxes, kCheckShowJudgement);
    return in_output ? CombMapNeed::kNeeded : CombMapNeed::kNotNeeded;
}

int64_t PixelsReplaced(const FrameReport& report) {
    int64_t replaced = 0;
    for (int32_t pass = 0; pass < std::min(report.passes_run, FrameReport::kMaxReportedPasses); ++pass) {
        replaced += report.replaced[pass];
    }
    return replaced;
}

// Everything one run holds: the streams, the filter and the two frame
// buffers that the editor hands it for each frame.
class ClipRun {
public:
    ClipRun(const HostOptions& options, bool show_progress);
    ClipSummary Run();

private:
    void FilterCurrentFrame();

    std::unique_ptr<Y4mReader> reader_;
    VideoFormat format_;
    SampleConverter converter_;
    FilterInstance filter_;
    std::unique_ptr<StatsWriter> stats_;
    std::unique_ptr<Y4mWriter> writer_;
    FrameWindow window_;
    ClipFrameServices services_;
    SnapshotMaker snapshots_;
    ProgressReporter progress_;
    std::vector<Pixel> current_buffer_;
    std::vector<Pixel> work_buffer_;
    std::vector<uint8_t> output_samples_;
    ClipSummary summary_;
};

void RefuseToOverwriteInputWithAnyOutput(const HostOptions& options) {
    RefuseToOverwriteInput(options.input_path, options.output_path, "output");
    if (!options.stats_path.empty()) {
        RefuseToOverwriteInput(options.input_path, options.stats_path, "statistics file");
    }
    for (const SnapshotRequest& snapshot : options.snapshots) {
        RefuseToOverwriteInput(options.input_path, snapshot.path, "snapshot");
    }
}

std::unique_ptr<Y4mReader> OpenChecked(const HostOptions& options) {
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(options.input_path);
    CheckFrameSize(reader->header().format);
    RefuseToOverwriteInputWithAnyOutput(options);
    return reader;
}

std::unique_ptr<StatsWriter> OpenStats(const std::string& path) {
    return path.empty() ? nullptr : std::make_unique<StatsWriter>(path);
}

std::unique_ptr<Y4mWriter> OpenOutput(const std::string& path, const std::string& header_line) {
    std::unique_ptr<Y4mWriter> writer = Y4mWriter::Open(path);
    writer->WriteHeader(header_line);
    return writer;
}

// Members are made in order: input and its checks first, so a bad input
// leaves no output file behind; the window reads the first frame only once
// the output has its header.
ClipRun::ClipRun(const HostOptions& options, bool show_progress)
    : reader_(OpenChecked(options)),
      format_(reader_->header().format),
      converter_(format_.bit_depth),
      filter_(options.settings, FilterGeometry(format_), OutputCombMapNeed(options)),
      stats_(OpenStats(options.stats_path)),
      writer_(OpenOutput(options.output_path, reader_->header().line)),
      window_(*reader_, converter_),
      services_(window_, WritingOutputAnswer(options.settings)),
      snapshots_(options.settings, FilterGeometry(format_), options.snapshots),
      progress_(show_progress, window_.KnownFrameCount()) {
    const std::size_t pixels = static_cast<std::size_t>(format_.width) * static_cast<std::size_t>(format_.height);
    current_buffer_.resize(pixels);
    work_buffer_.resize(pixels);
}

void ClipRun::FilterCurrentFrame() {
    const DecodedFrame& frame = window_.current();
    std::copy(frame.image.begin(), frame.image.end(), current_buffer_.begin());
    FrameBuffers buffers{current_buffer_.data(), work_buffer_.data(), FilterGeometry(format_),
                         static_cast<int32_t>(frame.index), window_.FrameCountForFilter()};
    FrameReport report;
    filter_.Process(buffers, services_, &report);
    EncodePicture(format_, converter_, frame.raw.samples, frame.image.data(), buffers.current_image, output_samples_);
    writer_->WriteFrame(frame.index, frame.raw.header_line, output_samples_);
    if (stats_) {
        stats_->WriteRow(frame.index, report);
    }
    snapshots_.TakeWanted(window_, buffers);
    ++summary_.frames;
    summary_.judged_interlaced.push_back(report.interlaced);
    summary_.pixels_replaced += PixelsReplaced(report);
}

ClipSummary ClipRun::Run() {
    try {
        while (window_.Advance()) {
            FilterCurrentFrame();
            progress_.FrameDone(summary_.frames);
        }
    } catch (...) {
        progress_.Finish(summary_.frames);
        throw;
    }
    progress_.Finish(summary_.frames);
    if (window_.pending_error()) {
        throw HostError(*window_.pending_error());
    }
    writer_->Close();
    if (stats_) {
        stats_->Close();
    }
    snapshots_.CheckAllTaken(summary_.frames);
    return summary_;
}

}  // namespace

ClipSummary FilterClip(const HostOptions& options, bool show_progress) {
    ClipRun run(options, show_progress);
    return run.Run();
}

}  // namespace medianfilter::host
