#include "host/clip_filter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "host/clip_frame_services.h"
#include "host/filter_instance.h"
#include "host/frame_filter_worker.h"
#include "host/frame_limits.h"
#include "host/frame_window.h"
#include "host/header_tags.h"
#include "host/host_error.h"
#include "host/interlace_mode.h"
#include "host/output_paths.h"
#include "host/parallel_filter.h"
#include "host/progress.h"
#include "host/run_summary.h"
#include "host/snapshot_maker.h"
#include "host/stats_writer.h"
#include "host/usable_cores.h"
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

// Everything one run holds: the streams, the workers that filter frames in
// parallel, and the steps that write each filtered frame in input order.
class ClipRun {
public:
    ClipRun(const HostOptions& options, bool show_progress);
    ClipSummary Run();

private:
    // The writer's steps for one frame, in this order and in input order.
    void WriteFilteredFrame(FilteredFrame& filtered);
    void Report();

    const HostOptions& options_;
    RunSummary run_summary_;
    std::unique_ptr<Y4mReader> reader_;
    VideoFormat format_;
    InterlacePlan interlace_;
    SampleConverter converter_;
    std::vector<std::unique_ptr<FrameFilterWorker>> workers_;
    SnapshotMaker snapshots_;
    std::unique_ptr<StatsWriter> stats_;
    std::unique_ptr<Y4mWriter> writer_;
    FrameWindow window_;
    ProgressReporter progress_;
    ClipSummary summary_;
};

// The paths are checked before the input is even opened, so a command line
// that would destroy a file reads and writes nothing.
std::unique_ptr<Y4mReader> OpenChecked(const HostOptions& options) {
    CheckRunPaths(options);
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(options.input_path);
    CheckFrameSize(reader->header().format);
    RequireRangeStartInFile(options.frames, reader->FrameCountFromSize());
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

// The frames the run will write, when the input's length is known.
std::optional<int64_t> FramesToWrite(std::optional<int64_t> known_frame_count, const FrameRange& range) {
    if (!known_frame_count) {
        return std::nullopt;
    }
    const int64_t after_first = std::max<int64_t>(0, *known_frame_count - range.first);
    return std::min(after_first, range.count);
}

// No more workers than a file has frames to filter.
int32_t WorkerCount(const HostOptions& options, std::optional<int64_t> frames_to_write) {
    const int32_t wanted = options.threads > 0 ? options.threads : UsableCores();
    return static_cast<int32_t>(std::clamp<int64_t>(frames_to_write.value_or(wanted), 1, wanted));
}

// Every worker is made before any thread starts, so that a frame size the
// filter's working memory cannot be had for stops the run before its first
// frame.
std::vector<std::unique_ptr<FrameFilterWorker>> MakeWorkers(const HostOptions& options, const InterlacePlan& plan,
                                                            const Y4mReader& reader) {
    const WorkerSetup setup{plan.settings, reader.header().format, OutputCombMapNeed(plan.settings),
                            InstanceSetup{options.cpu_cap, {}, plan.pass_mode}, WritingOutputAnswer(plan.settings)};
    std::vector<std::unique_ptr<FrameFilterWorker>> workers;
    const int32_t count = WorkerCount(options, FramesToWrite(reader.FrameCountFromSize(), options.frames));
    for (int32_t i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<FrameFilterWorker>(setup));
    }
    return workers;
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
      converter_(format_.bit_depth, options.cpu_cap),
      workers_(MakeWorkers(options, interlace_, *reader_)),
      snapshots_(interlace_.settings, ViewOf(reader_->header()), options.snapshots, reader_->FrameCountFromSize()),
      stats_(OpenStats(options.stats_path)),
      writer_(OpenOutput(options.output_path, reader_->header().line)),
      window_(*reader_, converter_, options.frames, SampleReading::kWhenNeeded),
      progress_(show_progress, FramesToWrite(window_.KnownFrameCount(), options.frames)) {}

void ClipRun::WriteFilteredFrame(FilteredFrame& filtered) {
    const DecodedFrame& frame = *filtered.frame.current;
    const int64_t index = frame.index();
    writer_->WriteFrame(index, frame.raw().header_line, frame.raw().samples);
    if (stats_) {
        stats_->WriteRow(index, filtered.report);
    }
    if (snapshots_.Wants(index)) {
        FrameBuffers result{filtered.result.data(), nullptr, FilterGeometry(format_), static_cast<int32_t>(index),
                            filtered.frame.frame_count_for_filter};
        snapshots_.TakeWanted(filtered.frame, result);
    }
    ++summary_.frames;
    summary_.judged_interlaced.push_back(filtered.report.interlaced);
    summary_.pixels_replaced += PixelsReplaced(filtered.report);
    run_summary_.FrameWritten(filtered.report);
}

// Progress and the summary end every run, a failed one included, before its
// error is told. The reader is the main thread's again by now.
void ClipRun::Report() {
    progress_.Finish(summary_.frames);
    if (!options_.quiet) {
        run_summary_.SetFramesRead(window_.FramesRead());
        std::fputs(run_summary_.Text().c_str(), stderr);
    }
}

ClipSummary ClipRun::Run() {
    try {
        ParallelFilter frames(
            window_, std::move(workers_), [this](int64_t frame_index) { return snapshots_.Wants(frame_index); },
            [this](FilteredFrame& filtered) {
                WriteFilteredFrame(filtered);
                progress_.FrameDone(summary_.frames);
            });
        frames.Run();
    } catch (...) {
        Report();
        throw;
    }
    Report();
    if (window_.pending_error()) {
        throw HostError(*window_.pending_error());
    }
    if (summary_.frames == 0 && !options_.frames.Whole()) {
        throw HostError("--frames starts at frame " + std::to_string(options_.frames.first) +
                        ", but the input ends before it");
    }
    writer_->Close();
    if (stats_) {
        stats_->Close();
    }
    snapshots_.CheckAllTaken(options_.frames.first + summary_.frames);
    return summary_;
}

}  // namespace

ClipSummary FilterClip(const HostOptions& options, bool show_progress) {
    ClipRun run(options, show_progress);
    return run.Run();
}

}  // namespace medianfilter::host
