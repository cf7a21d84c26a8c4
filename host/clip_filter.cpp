#include "host/clip_filter.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "host/clip_frame_services.h"
#include "host/filter_instance.h"
#include "host/frame_limits.h"
#include "host/frame_window.h"
#include "host/header_tags.h"
#include "host/host_error.h"
#include "host/interlace_mode.h"
#include "host/output_paths.h"
#include "host/picture_conversion.h"
#include "host/progress.h"
#include "host/run_summary.h"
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

CombMapNeed OutputCombMapNeed(const FilterSettings& settings) {
    const int32_t* checkboxes = settings.checkbox_values.data();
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
    void Report();

    const HostOptions& options_;
    RunSummary run_summary_;
    std::unique_ptr<Y4mReader> reader_;
    VideoFormat format_;
    InterlacePlan interlace_;
    SampleConverter converter_;
    FilterInstance filter_;
    SnapshotMaker snapshots_;
    std::unique_ptr<StatsWriter> stats_;
    std::unique_ptr<Y4mWriter> writer_;
    FrameWindow window_;
    ClipFrameServices services_;
    ProgressReporter progress_;
    std::vector<Pixel> current_buffer_;
    std::vector<Pixel> work_buffer_;
    std::vector<uint8_t> output_samples_;
    ClipSummary summary_;
};

// The paths are checked before the input is even opened, so a command line
// that would destroy a file reads and writes nothing.
std::unique_ptr<Y4mReader> OpenChecked(const HostOptions& options) {
    CheckRunPaths(options);
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(options.input_path);
    CheckFrameSize(reader->header().format);
    return reader;
}

InterlacePlan PlanFor(const HostOptions& options, const Y4mHeader& header) {
    InterlacePlan plan = PlanInterlace(options.interlace, header.line, options.settings);
    if (!plan.note.empty() && !options.quiet) {
        std::fprintf(stderr, "medianfilter: note: %s\n", plan.note.c_str());
    }
    return plan;
}

SnapshotView ViewOf(const Y4mHeader& header) {
    return SnapshotView{FilterGeometry(header.format),
                        DeclaresFullRange(header.line) ? SampleRange::kFull : SampleRange::kVideo};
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
// leaves no output file behind; then the snapshot files, which replace
// nothing until written, before the statistics and the output, which are
// emptied as they open; the window reads the first frame only once the
// output has its header.
ClipRun::ClipRun(const HostOptions& options, bool show_progress)
    : options_(options),
      reader_(OpenChecked(options)),
      format_(reader_->header().format),
      interlace_(PlanFor(options, reader_->header())),
      converter_(format_.bit_depth),
      filter_(interlace_.settings, FilterGeometry(format_), OutputCombMapNeed(interlace_.settings),
              InstanceSetup{.pass_mode = interlace_.pass_mode}),
      snapshots_(interlace_.settings, ViewOf(reader_->header()), options.snapshots, reader_->FrameCountFromSize()),
      stats_(OpenStats(options.stats_path)),
      writer_(OpenOutput(options.output_path, reader_->header().line)),
      window_(*reader_, converter_),
      services_(window_, WritingOutputAnswer(interlace_.settings)),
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
    run_summary_.FrameWritten(report);
}

// Progress and the summary end every run, a failed one included, before its
// error is told.
void ClipRun::Report() {
    progress_.Finish(summary_.frames);
    if (!options_.quiet) {
        run_summary_.SetFramesRead(reader_->frames_read());
        std::fputs(run_summary_.Text().c_str(), stderr);
    }
}

ClipSummary ClipRun::Run() {
    try {
        while (window_.Advance()) {
            FilterCurrentFrame();
            progress_.FrameDone(summary_.frames);
        }
    } catch (...) {
        Report();
        throw;
    }
    Report();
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
