/*
 * Writes the synthetic clip to disk, filters it as an ordinary run would, and scores the outcome
 * against what the clip is known to contain. MakeAndFilterDemo fixes the order: derive the run's
 * paths, check them, write the input, filter, then count. The frame judgements come from the
 * summary FilterClip returns, while speck removal is measured by reading the output file back. The
 * clean and specked pictures are not kept in between but made again by index, so the output must
 * hold the clip's frames in their original order.
 */
#include "host/demo_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/demo_clip.h"
#include "host/host_error.h"
#include "host/output_paths.h"
#include "host/sample_planes.h"
#include "host/y4m_reader.h"
#include "host/y4m_writer.h"

namespace medianfilter::host {
namespace {

constexpr char kPlainFrameHeader[] = "FRAME";
// These follow the clip's runs of six frames: 3 lies in the first progressive run and 8 in the
// first woven one. SnapshotName asks the clip which kind a frame is, so the file name stays right
// if an index changes.
constexpr int32_t kProgressiveSnapshotFrame = 3;
constexpr int32_t kWovenSnapshotFrame = 8;
// A speck pixel counts as removed when at most this part of its jump away
// from the picture beneath it remains. In a woven frame the median brings
// back a pixel of the same field two rows off, which under fine detail
// differs a little from the hidden one.
constexpr int32_t kRemainingJumpDivisor = 3;

std::string InDirectory(const HostOptions& options, const std::string& name) {
    return (std::filesystem::path(options.demo_directory) / name).string();
}

std::string SnapshotName(int32_t frame_index) {
    char name[64];
    std::snprintf(name, sizeof name, "snapshot-%02d-%s.png", frame_index,
                  DemoFrameIsWoven(frame_index) ? "woven" : "progressive");
    return name;
}

void WriteDemoInput(const std::string& path) {
    std::unique_ptr<Y4mWriter> writer = Y4mWriter::Open(path);
    writer->WriteHeader(DemoHeaderLine());
    for (int32_t index = 0; index < kDemoFrameCount; ++index) {
        writer->WriteFrame(index, kPlainFrameHeader, MakeDemoFrame(index).samples);
    }
    // FilterClip opens this same path next, so the file is finished here first.
    writer->Close();
}

// Keeps the caller's settings and any snapshots already asked for, and adds the demo's paths and
// two snapshots. DemoReport calls it again to get the same names, so it must be given the original
// options: applied to its own result it would add the two snapshots twice.
HostOptions DemoRunOptions(const HostOptions& options) {
    HostOptions run = options;
    run.input_path = InDirectory(options, "input.y4m");
    run.output_path = InDirectory(options, "output.y4m");
    run.stats_path = InDirectory(options, "stats.csv");
    for (const int32_t frame : {kProgressiveSnapshotFrame, kWovenSnapshotFrame}) {
        run.snapshots.push_back(SnapshotRequest{frame, InDirectory(options, SnapshotName(frame))});
    }
    return run;
}

// The demo writes its input before the run looks at its paths, so with
// --no-overwrite every file the demo would write is checked first: a file
// already there is refused before any of them is touched.
void RefuseToReplaceDemoFiles(const HostOptions& run) {
    if (!run.no_overwrite) {
        return;
    }
    // The input needs its own test because here it is a file to be created, not just one to be
    // read.
    if (std::filesystem::exists(run.input_path)) {
        throw HostError("input '" + run.input_path + "' exists, and --no-overwrite keeps it");
    }
    CheckRunPaths(run);
}

void CountJudgements(DemoResult& result) {
    // The position in judged_interlaced is the frame's index in the clip, which tells what the
    // judgement should have been.
    for (std::size_t index = 0; index < result.summary.judged_interlaced.size(); ++index) {
        const bool judged = result.summary.judged_interlaced[index];
        if (DemoFrameIsWoven(static_cast<int32_t>(index))) {
            ++result.woven_frames;
            result.woven_judged_interlaced += judged ? 1 : 0;
        } else {
            ++result.progressive_frames;
            result.progressive_judged_interlaced += judged ? 1 : 0;
        }
    }
}

void CountRemovedSpecks(const std::string& output_path, DemoResult& result) {
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(output_path);
    RawFrame output;
    for (int32_t index = 0; reader->ReadFrame(output); ++index) {
        const DemoFrame frame = MakeDemoFrame(index);
        const PlaneView<const uint8_t> clean = Plane(DemoFormat(), frame.clean.data(), PlaneIndex::kLuma);
        const PlaneView<const uint8_t> input = Plane(DemoFormat(), frame.samples.data(), PlaneIndex::kLuma);
        // The std::as_const makes data() return a pointer to const, as it does for the two views
        // above, whose frame is const.
        const PlaneView<const uint8_t> filtered = Plane(DemoFormat(), std::as_const(output.samples).data(), PlaneIndex::kLuma);
        for (const DemoSpeck& speck : frame.specks) {
            for (int32_t x = speck.x; x < speck.x + speck.length; ++x) {
                const auto beneath = static_cast<int32_t>(clean.Get(x, speck.y));
                const int32_t jump = std::abs(static_cast<int32_t>(input.Get(x, speck.y)) - beneath);
                const int32_t remaining = std::abs(static_cast<int32_t>(filtered.Get(x, speck.y)) - beneath);
                ++result.speck_pixels;
                // Multiplying instead of dividing avoids rounding. With a jump of 60, a remainder
                // of 20 gives 60 and counts as removed, while 21 gives 63 and does not.
                result.speck_pixels_removed += remaining * kRemainingJumpDivisor <= jump ? 1 : 0;
            }
        }
    }
}

}  // namespace

DemoResult MakeAndFilterDemo(const HostOptions& options, bool show_progress) {
    std::error_code error;
    std::filesystem::create_directories(options.demo_directory, error);
    // A directory that already exists is not an error, so the demo can be run again in the same
    // place.
    if (error) {
        throw HostError("cannot create demo directory '" + options.demo_directory + "': " + error.message());
    }
    const HostOptions run = DemoRunOptions(options);
    // Has to come before WriteDemoInput, which would otherwise have replaced the input by the time
    // it is checked.
    RefuseToReplaceDemoFiles(run);
    WriteDemoInput(run.input_path);
    DemoResult result;
    result.summary = FilterClip(run, show_progress);
    CountJudgements(result);
    CountRemovedSpecks(run.output_path, result);
    return result;
}

std::string DemoReport(const HostOptions& options, const DemoResult& result) {
    const HostOptions run = DemoRunOptions(options);
    // Both halves are needed: a filter that judged every frame interlaced would pass the first and
    // fail the second.
    const bool matches = result.woven_judged_interlaced == result.woven_frames &&
                         result.progressive_judged_interlaced == 0;
    std::string report = "sample clip: " + std::to_string(result.summary.frames) + " frames of " +
                         std::to_string(kDemoWidth) + "x" + std::to_string(kDemoHeight) + ", " +
                         std::to_string(result.woven_frames) + " woven from two fields, " +
                         std::to_string(result.progressive_frames) + " progressive\n";
    report += "frames judged interlaced: " +
              std::to_string(result.woven_judged_interlaced + result.progressive_judged_interlaced) + " (woven " +
              std::to_string(result.woven_judged_interlaced) + " of " + std::to_string(result.woven_frames) +
              ", progressive " + std::to_string(result.progressive_judged_interlaced) + " of " +
              std::to_string(result.progressive_frames) + ")\n";
    report += "judgement matches the clip: " + std::string(matches ? "yes" : "no") + "\n";
    report += "pixels replaced: " + std::to_string(result.summary.pixels_replaced) + "\n";
    report += "speck pixels removed: " + std::to_string(result.speck_pixels_removed) + " of " +
              std::to_string(result.speck_pixels) + "\n";
    report += "written: " + run.input_path + ", " + run.output_path + ", " + run.stats_path;
    for (const SnapshotRequest& snapshot : run.snapshots) {
        report += ", " + snapshot.path;
    }
    return report + "\n";
}

int RunDemo(const HostOptions& options, bool show_progress) {
    const DemoResult result = MakeAndFilterDemo(options, show_progress);
    std::fputs(DemoReport(options, result).c_str(), stdout);
    // Success means the run finished, whatever the report says about the judgement. Failures leave
    // MakeAndFilterDemo as exceptions and never reach this line.
    return EXIT_SUCCESS;
}

}  // namespace medianfilter::host
