#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>

#include "host/clip_filter.h"
#include "host/demo_run.h"
#include "host/exit_codes.h"
#include "host/host_error.h"
#include "host/options.h"
#include "host/y4m_reader.h"

namespace {

using medianfilter::host::HostError;
using medianfilter::host::HostOptions;
using medianfilter::host::UsageError;

// Reads no picture: a regular file of plain frames is counted from its size.
int PrintFrameCount(const HostOptions& options) {
    const std::unique_ptr<medianfilter::host::Y4mReader> reader = medianfilter::host::Y4mReader::Open(options.input_path);
    reader->SkipTo(INT64_MAX);
    std::printf("%lld\n", static_cast<long long>(reader->frames_read()));
    return EXIT_SUCCESS;
}

int Run(const HostOptions& options) {
    if (options.count_frames) {
        return PrintFrameCount(options);
    }
    const bool show_progress = !options.quiet && ::isatty(STDERR_FILENO);
    if (!options.demo_directory.empty()) {
        return medianfilter::host::RunDemo(options, show_progress);
    }
    medianfilter::host::FilterClip(options, show_progress);
    return medianfilter::host::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away, or a file-size limit, is reported as a failed
    // write naming the frame, rather than killing the process unannounced
    // with a partial frame left behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const medianfilter::host::ParseOutcome outcome = medianfilter::host::ParseCommandLine(argc, argv);
    if (!outcome.run) {
        std::fputs(outcome.message.c_str(), outcome.exit_code == 0 ? stdout : stderr);
        return outcome.exit_code;
    }
    try {
        return Run(outcome.options);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "medianfilter: %s\n", error.what());
        return medianfilter::host::kExitUsage;
    } catch (const HostError& error) {
        std::fprintf(stderr, "medianfilter: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "medianfilter: internal error: %s\n", error.what());
    }
    return medianfilter::host::kExitRunFailed;
}
