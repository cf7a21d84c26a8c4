#include "host/frame_limits.h"
#include "host/options.h"
#include "host/parallel_filter.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <optional>
#include <sstream>

namespace medianfilter::host {
namespace {

constexpr char kDescription[] =
    "Removes isolated vertical luma impulses (dropout specks) from a YUV4MPEG2 stream by a selective median,\n"
    "filtering frames judged interlaced field by field. Frames are numbered from 0.\n"
    "Example: ffmpeg -i in.mkv -f yuv4mpegpipe - | medianfilter - - | ffmpeg -i - out.mkv";
constexpr std::size_t kHelpNameColumn = 34;
constexpr char kSnapshotSeparator = ':';
// The customary status for a command line that cannot be used.
constexpr int kUsageExitCode = 2;

std::optional<int64_t> ParseWholeNumber(const std::string& text) {
    if (text.empty() || text.size() > std::to_string(INT32_MAX).size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string RangeText(const SliderSetting& slider) {
    return std::to_string(slider.minimum) + ".." + std::to_string(slider.maximum);
}

CLI::Validator InRange(const SliderSetting& slider) {
    return CLI::Validator(
        [slider](std::string& input) -> std::string {
            const bool negative = !input.empty() && input[0] == '-';
            std::optional<int64_t> magnitude = ParseWholeNumber(negative ? input.substr(1) : input);
            const int64_t value = magnitude ? (negative ? -*magnitude : *magnitude) : 0;
            if (!magnitude || value < slider.minimum || value > slider.maximum) {
                return "takes a whole number in the range " + RangeText(slider) + ", not '" + input + "'";
            }
            return {};
        },
        "", "range");
}

void AddSliderOptions(CLI::App& app, FilterSettings& settings) {
    for (std::size_t i = 0; i < kSliders.size(); ++i) {
        const SliderSetting& slider = kSliders[i];
        const std::string help = std::string(slider.help) + " (" + RangeText(slider) + ", default " +
                                 std::to_string(slider.default_value) + ")";
        app.add_option(std::string("--") + slider.key, settings.slider_values[i], help)
            ->check(InRange(slider))
            ->type_name("N");
    }
}

void AddCheckboxOptions(CLI::App& app, FilterSettings& settings) {
    for (std::size_t i = 0; i < kCheckboxes.size(); ++i) {
        const CheckboxSetting& checkbox = kCheckboxes[i];
        const bool on_by_default = checkbox.default_value == kCheckboxOn;
        const std::string name = std::string(on_by_default ? "--no-" : "--") + checkbox.key;
        const std::string help = on_by_default ? std::string("do not ") + checkbox.help + " (on by default)"
                                               : std::string(checkbox.help) + " (off by default)";
        int32_t& value = settings.checkbox_values[i];
        const int32_t chosen = on_by_default ? kCheckboxOff : kCheckboxOn;
        app.add_flag_callback(name, [&value, chosen] { value = chosen; }, help);
    }
}

struct RawHostOptions {
    HostOptions options;
    std::vector<std::string> snapshot_texts;
    std::string frames_text;
    std::string cpu_text;
};

void AddHostOptions(CLI::App& app, RawHostOptions& raw) {
    HostOptions& options = raw.options;
    app.add_option("input", options.input_path, "input YUV4MPEG2 file, or - for standard input")->type_name("");
    app.add_option("output", options.output_path, "output YUV4MPEG2 file, or - for standard output")->type_name("");
    app.add_option("--stats", options.stats_path,
                   "write one CSV row per frame: combs, bob combs, judgement, display, pixels replaced per pass")
        ->type_name("FILE");
    app.add_option("--snapshot", raw.snapshot_texts,
                   "write frame N as a PNG: the frame as it came, the result and the judgement display; repeatable")
        ->type_name("N:FILE.png")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("-q,--quiet", options.quiet, "show no progress on standard error");
    app.add_option("--demo", options.demo_directory,
                   "make a sample clip in DIR, filter it and write input, output, statistics and snapshots there")
        ->type_name("DIR");
}

// Speed and scale: threads, instruction set, segments.
constexpr int32_t kMaxThreads = 1024;

void AddScaleOptions(CLI::App& app, RawHostOptions& raw) {
    app.add_option("--threads", raw.options.threads,
                   "frames filtered at once, each by a filter of its own (default: every core this process may "
                   "use, at most " + std::to_string(kMaxThreads) + "); memory holds at most " +
                       std::to_string(ParallelFilter::kFramesInFlightPerWorker) +
                       " frames per thread and 3 more read ahead; the output is the same for every N")
        ->check(CLI::Range(1, kMaxThreads).description(""))
        ->type_name("N");
    app.add_option("--cpu", raw.cpu_text,
                   "use no instruction set beyond this one: scalar, sse2 or avx2 (default: the best this "
                   "processor has, capped by MEDIANFILTER_CPU)")
        ->type_name("LEVEL");
    app.add_option("--frames", raw.frames_text,
                   "filter and write only COUNT frames from frame FIRST; the frames just outside are still read "
                   "for --use-neighbours, so segments joined give the output of one run")
        ->type_name("FIRST:COUNT");
    app.add_flag("--count-frames", raw.options.count_frames, "print the number of frames of the input and exit");
}

std::optional<FrameRange> ParseFrameRange(const std::string& text) {
    const std::size_t separator = text.find(':');
    if (separator == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<int64_t> first = ParseWholeNumber(text.substr(0, separator));
    const std::optional<int64_t> count = ParseWholeNumber(text.substr(separator + 1));
    if (!first || !count || *count == 0 || *first >= INT32_MAX) {
        return std::nullopt;
    }
    return FrameRange{*first, *count};
}

// Reads --frames and --cpu; returns why the options cannot be used, if they cannot.
std::optional<std::string> CompleteScaleOptions(RawHostOptions& raw) {
    HostOptions& options = raw.options;
    if (!raw.frames_text.empty()) {
        const std::optional<FrameRange> range = ParseFrameRange(raw.frames_text);
        if (!range) {
            return "--frames takes FIRST:COUNT, two whole numbers with COUNT at least 1, not '" + raw.frames_text + "'";
        }
        options.frames = *range;
    }
    if (!options.demo_directory.empty() && !options.frames.Whole()) {
        return "--demo filters its whole clip and takes no --frames";
    }
    for (const SnapshotRequest& snapshot : options.snapshots) {
        if (snapshot.frame_index < options.frames.first || snapshot.frame_index >= options.frames.End()) {
            return "--snapshot of frame " + std::to_string(snapshot.frame_index) + " lies outside --frames " +
                   raw.frames_text;
        }
    }
    options.cpu_cap = CpuCapFromEnvironment();
    if (!raw.cpu_text.empty() && !ParseCpuLevel(raw.cpu_text.c_str(), options.cpu_cap)) {
        return "--cpu takes scalar, sse2 or avx2, not '" + raw.cpu_text + "'";
    }
    return std::nullopt;
}

std::optional<SnapshotRequest> ParseSnapshot(const std::string& text) {
    const std::size_t separator = text.find(kSnapshotSeparator);
    if (separator == std::string::npos || separator + 1 == text.size()) {
        return std::nullopt;
    }
    const std::optional<int64_t> frame = ParseWholeNumber(text.substr(0, separator));
    if (!frame || *frame > INT32_MAX) {
        return std::nullopt;
    }
    return SnapshotRequest{static_cast<int32_t>(*frame), text.substr(separator + 1)};
}

ParseOutcome Refuse(const std::string& message) {
    ParseOutcome outcome;
    outcome.exit_code = kUsageExitCode;
    outcome.message = "medianfilter: " + message + "\nRun with --help for more information.\n";
    return outcome;
}

ParseOutcome Complete(RawHostOptions& raw) {
    for (const std::string& text : raw.snapshot_texts) {
        const std::optional<SnapshotRequest> request = ParseSnapshot(text);
        if (!request) {
            return Refuse("--snapshot takes N:FILE.png with N a frame number from 0, not '" + text + "'");
        }
        raw.options.snapshots.push_back(*request);
    }
    if (const std::optional<std::string> refusal = CompleteScaleOptions(raw)) {
        return Refuse(*refusal);
    }
    const HostOptions& options = raw.options;
    const bool have_streams = !options.input_path.empty() && !options.output_path.empty();
    const bool counting = options.count_frames && !options.input_path.empty();
    if (options.demo_directory.empty() && !have_streams && !counting) {
        return Refuse("an input and an output are needed (- for standard input or output), or --demo DIR");
    }
    if (!options.demo_directory.empty() && !options.input_path.empty()) {
        return Refuse("--demo makes its own clip and takes no input or output");
    }
    ParseOutcome outcome;
    outcome.run = true;
    outcome.options = raw.options;
    return outcome;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app(kDescription, "medianfilter");
    app.get_formatter()->column_width(kHelpNameColumn);
    app.footer("Frames of any size up to " + FrameSizeLimitText() + " are taken.");
    RawHostOptions raw;
    AddSliderOptions(app, raw.options.settings);
    AddCheckboxOptions(app, raw.options.settings);
    AddHostOptions(app, raw);
    AddScaleOptions(app, raw);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream err;
        ParseOutcome outcome;
        const bool failed = app.exit(error, out, err) != 0;
        outcome.exit_code = failed ? kUsageExitCode : 0;
        outcome.message = (failed ? "medianfilter: " : "") + out.str() + err.str();
        return outcome;
    }
    return Complete(raw);
}

}  // namespace medianfilter::host
