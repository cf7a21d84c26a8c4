/*
 * Turns the command line into the HostOptions of a run, or into a message and an exit status when
 * there is nothing to run. ParseCommandLine registers the options with CLI11, which stores the
 * values straight into the fields of one RawHostOptions. Several options arrive there as plain
 * text; once the parse has succeeded, Complete passes them through a chain of checks that parse
 * them and compare them with each other. The chain has a fixed order, because a later check reads
 * what an earlier one stored, and the first problem found ends it as a usage error.
 */
#include "host/options.h"
#include "host/parallel_filter.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <sstream>

#include "host/exit_codes.h"
#include "host/help_text.h"
#include "host/version.h"

namespace medianfilter::host {
namespace {

constexpr char kDescription[] =
    "Removes isolated vertical luma impulses (dropout specks) from a YUV4MPEG2 stream by a selective\n"
    "median, filtering frames judged interlaced field by field. Frames are numbered from 0; input and\n"
    "output default to standard input and output.\n"
    "Example: ffmpeg -i in.mkv -f yuv4mpegpipe - | medianfilter | ffmpeg -i - out.mkv";
// This column width also goes to CLI11's formatter in ParseCommandLine, and descriptions are
// wrapped to what it leaves of kHelpWidth. Both must use the same constant, or the wrapped lines
// no longer fit their column.
constexpr std::size_t kHelpNameColumn = 34;
constexpr std::size_t kHelpDescriptionWidth = kHelpWidth - kHelpNameColumn;
constexpr char kSnapshotSeparator = ':';
constexpr std::string_view kSnapshotSuffix = ".png";
constexpr char kStandardStream[] = "-";

// Accepts decimal digits only, so a sign, a space or an empty text gives nullopt. The length is
// capped at the ten digits of 2147483647, which keeps the largest result at 9999999999: no
// overflow in int64_t, but too large for int32_t, so callers test the range they need.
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

std::string Wrapped(const std::string& help) {
    return WrapText(help, kHelpDescriptionWidth);
}

// CLI11 runs the validator on the text before converting it, and an empty return means accepted.
// The slider is captured by value, so the validator holds no reference to the caller's object.
CLI::Validator InRange(const SliderSetting& slider) {
    return CLI::Validator(
        [slider](std::string& input) -> std::string {
            // The minus sign is taken off first because ParseWholeNumber refuses signs: "-5" is
            // read as 5 and negated. A lone "-" leaves an empty text and is refused, as is "+5".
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

// CLI11 keeps a reference to each slider_values element and writes to it during the parse, so
// settings must outlive that; an option not given leaves its element as it was. The index i links
// the table row, the SliderIndex and the stored value, so all three must keep the same order.
void AddSliderOptions(CLI::App& app, FilterSettings& settings) {
    for (std::size_t i = 0; i < kSliders.size(); ++i) {
        const SliderSetting& slider = kSliders[i];
        const std::string help = std::string(slider.help) + SliderDetail(static_cast<SliderIndex>(i)) + " (N " +
                                 RangeText(slider) + ", default " + std::to_string(slider.default_value) + ")";
        app.add_option(std::string("--") + slider.key, settings.slider_values[i], Wrapped(help))
            ->check(InRange(slider))
            ->type_name("N");
    }
}

// A checkbox gets only the flag that moves it away from its default, so there is no flag that
// restates the default. As with the sliders, the table, CheckboxIndex and checkbox_values must
// share one order.
void AddCheckboxOptions(CLI::App& app, FilterSettings& settings) {
    for (std::size_t i = 0; i < kCheckboxes.size(); ++i) {
        const CheckboxSetting& checkbox = kCheckboxes[i];
        const bool on_by_default = checkbox.default_value == kCheckboxOn;
        const std::string name = std::string(on_by_default ? "--no-" : "--") + checkbox.key;
        const std::string detail = CheckboxDetail(static_cast<CheckboxIndex>(i));
        const std::string help = on_by_default ? std::string(checkbox.off_help) + detail
                                               : std::string(checkbox.help) + detail + " (off by default)";
        int32_t& value = settings.checkbox_values[i];
        const int32_t chosen = on_by_default ? kCheckboxOff : kCheckboxOn;
        // The callback runs only when the flag is given, so the default stays otherwise. It
        // captures value by reference, to write into settings after this loop has ended, and
        // chosen by copy, since that local is gone by then.
        app.add_flag_callback(name, [&value, chosen] { value = chosen; }, Wrapped(help));
    }
}

// The target of the registered options, which refer to its members, so it must not move or be
// destroyed before the parse ends. Options that need a parser of their own or a look at other
// options are kept as text; for those too, empty means not given.
struct RawHostOptions {
    HostOptions options;
    std::string input;   // empty when not given
    std::string output;  // empty when not given
    std::string interlace;
    std::vector<std::string> snapshot_texts;
    std::string frames_text;
    std::string cpu_text;
};

void AddHostOptions(CLI::App& app, RawHostOptions& raw) {
    HostOptions& options = raw.options;
    // CLI11 fills positionals in the order they are added: the first bare argument is the input,
    // the second the output.
    app.add_option("input", raw.input, "input YUV4MPEG2 file; - or nothing for standard input")->type_name("");
    app.add_option("output", raw.output, "output YUV4MPEG2 file; - or nothing for standard output")->type_name("");
    app.add_option("--interlace", raw.interlace,
                   Wrapped("how frames are taken: " + InterlaceModeNames() +
                           " (see below; default detect; --no-interlace is never)"))
        ->type_name("MODE");
    app.add_option("--stats", options.stats_path,
                   Wrapped("write a CSV row per frame: comb counts, judgement, display, field mode and "
                           "pixels replaced per pass (columns in the README); - for standard output when the "
                           "video goes to a file"))
        ->type_name("FILE");
    // An option bound to a vector would go on taking the bare arguments after it, input and output
    // names included; allow_extra_args(false) limits each --snapshot to one value. TakeAll keeps
    // the values of every repetition.
    app.add_option("--snapshot", raw.snapshot_texts,
                   Wrapped("write frame N as a PNG of three labelled panels: the frame as it came, the result "
                           "and the judgement display; repeatable"))
        ->type_name("N:FILE.png")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("-n,--no-overwrite", options.no_overwrite,
                 Wrapped("refuse to replace a file that exists (the output, statistics or a snapshot) "
                         "instead of overwriting it"));
    app.add_flag("-q,--quiet", options.quiet,
                 Wrapped("print nothing on standard error but errors: no progress, notes or summary"));
    app.add_option("--demo", options.demo_directory,
                   Wrapped("make a sample clip in DIR, filter it and write input, output, statistics and "
                           "snapshots there"))
        ->type_name("DIR");
    app.set_version_flag("--version", std::string("medianfilter ") + kVersion, "print the version and exit");
}

// The length test refuses a bare ".png" and keeps the start passed to substr from wrapping below
// zero. Case is ignored: "shot.PNG" yields ".PNG", which is lowered before the comparison.
bool EndsWithPngSuffix(const std::string& path) {
    if (path.size() <= kSnapshotSuffix.size()) {
        return false;
    }
    std::string suffix = path.substr(path.size() - kSnapshotSuffix.size());
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes beyond ASCII.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == kSnapshotSuffix;
}

// Speed and scale: threads, instruction set, segments.
constexpr int32_t kMaxThreads = 1024;

// The check on --threads starts at 1, so the default 0, one thread per core, cannot be typed and
// always means that the option was not given. The empty description keeps CLI11's own range text
// out of the help.
void AddScaleOptions(CLI::App& app, RawHostOptions& raw) {
    app.add_option("--threads", raw.options.threads,
                   Wrapped("frames filtered at once, each by a filter of its own (default: every core this process "
                           "may use, at most " + std::to_string(kMaxThreads) + "); memory holds at most " +
                           std::to_string(ParallelFilter::kFramesInFlightPerWorker) +
                           " frames per thread and 3 more read ahead; the output is the same for every N"))
        ->check(CLI::Range(1, kMaxThreads).description(""))
        ->type_name("N");
    app.add_option("--cpu", raw.cpu_text,
                   Wrapped("use no instruction set beyond this one: scalar, sse2 or avx2 (default: the best this "
                           "processor has, capped by MEDIANFILTER_CPU)"))
        ->type_name("LEVEL");
    app.add_option("--frames", raw.frames_text,
                   Wrapped("filter and write only COUNT frames from frame FIRST; the frames just outside are still "
                           "read for --use-neighbours, so segments joined give the output of one run"))
        ->type_name("FIRST:COUNT");
    app.add_flag("--count-frames", raw.options.count_frames, Wrapped("print the number of frames of the input and exit"));
}

// "100:50" gives first 100 and count 50. An empty half, as in "5:", fails in ParseWholeNumber, and
// so does a second colon: "1:2:3" leaves "2:3" as the count.
std::optional<FrameRange> ParseFrameRange(const std::string& text) {
    const std::size_t separator = text.find(':');
    if (separator == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<int64_t> first = ParseWholeNumber(text.substr(0, separator));
    const std::optional<int64_t> count = ParseWholeNumber(text.substr(separator + 1));
    // A count of 0 would select no frame. The first frame must lie below INT32_MAX, while the
    // count may reach 9999999999; their sum still fits in int64_t.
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
    // Relies on CollectSnapshots having filled the list and on the range stored above. End() is
    // exclusive, so a snapshot of exactly that frame is refused.
    for (const SnapshotRequest& snapshot : options.snapshots) {
        if (snapshot.frame_index < options.frames.first || snapshot.frame_index >= options.frames.End()) {
            return "--snapshot of frame " + std::to_string(snapshot.frame_index) + " lies outside --frames " +
                   raw.frames_text;
        }
    }
    // The environment's cap is stored first, so it stands when --cpu is absent; otherwise
    // ParseCpuLevel is handed the same field.
    options.cpu_cap = CpuCapFromEnvironment();
    if (!raw.cpu_text.empty() && !ParseCpuLevel(raw.cpu_text.c_str(), options.cpu_cap)) {
        return "--cpu takes scalar, sse2 or avx2, not '" + raw.cpu_text + "'";
    }
    return std::nullopt;
}

// Splits at the first colon, so the path may contain more of them: "12:a:b.png" is frame 12 with
// the path "a:b.png". An empty path, as in "12:", is refused.
std::optional<SnapshotRequest> ParseSnapshot(const std::string& text) {
    const std::size_t separator = text.find(kSnapshotSeparator);
    if (separator == std::string::npos || separator + 1 == text.size()) {
        return std::nullopt;
    }
    const std::optional<int64_t> frame = ParseWholeNumber(text.substr(0, separator));
    // Ten digits can exceed int32_t, as 3000000000 does, so the range is tested before the cast
    // below.
    if (!frame || *frame > INT32_MAX) {
        return std::nullopt;
    }
    return SnapshotRequest{static_cast<int32_t>(*frame), text.substr(separator + 1)};
}

// Leaves run at its default of false, which makes the caller print the message and exit with
// kExitUsage.
ParseOutcome Refuse(const std::string& message) {
    ParseOutcome outcome;
    outcome.exit_code = kExitUsage;
    outcome.message = "medianfilter: " + message + "\nRun with --help for more information.\n";
    return outcome;
}

// The interlace mode, with --no-interlace as the short form of never.
std::optional<std::string> ResolveInterlaceMode(RawHostOptions& raw) {
    HostOptions& options = raw.options;
    const bool judgement_off = !IsOn(options.settings.checkbox_values.data(), kCheckInterlace);
    if (raw.interlace.empty()) {
        options.interlace = judgement_off ? InterlaceMode::kNever : InterlaceMode::kDetect;
        return std::nullopt;
    }
    const std::optional<InterlaceMode> mode = ParseInterlaceMode(raw.interlace);
    if (!mode) {
        return "--interlace takes one of " + InterlaceModeNames() + ", not '" + raw.interlace + "'";
    }
    // --no-interlace together with --interlace never says the same thing twice and passes. With
    // another mode the two contradict each other, and the run is refused rather than one silently
    // winning.
    if (judgement_off && *mode != InterlaceMode::kNever) {
        return "--no-interlace means --interlace never; it cannot go with --interlace " + raw.interlace;
    }
    options.interlace = *mode;
    return std::nullopt;
}

// Stops at the first bad text. Requests already added stay in raw, but Complete then returns a
// refusal that does not carry them.
std::optional<std::string> CollectSnapshots(RawHostOptions& raw) {
    for (const std::string& text : raw.snapshot_texts) {
        const std::optional<SnapshotRequest> request = ParseSnapshot(text);
        if (!request) {
            return "--snapshot takes N:FILE.png with N a frame number from 0, not '" + text + "'";
        }
        if (!EndsWithPngSuffix(request->path)) {
            return "--snapshot writes PNG pictures; its file name must end in .png, not '" + request->path + "'";
        }
        raw.options.snapshots.push_back(*request);
    }
    return std::nullopt;
}

std::optional<std::string> CheckStreams(RawHostOptions& raw) {
    HostOptions& options = raw.options;
    if (!options.demo_directory.empty()) {
        // Testing the input alone covers the output as well, since positionals fill in order and
        // an output cannot be given without an input before it.
        if (!raw.input.empty()) {
            return "--demo makes its own clip and takes no input or output";
        }
        return std::nullopt;
    }
    options.input_path = raw.input.empty() ? kStandardStream : raw.input;
    options.output_path = raw.output.empty() ? kStandardStream : raw.output;
    // Compared after the defaults are filled in, so "--stats -" is caught both with an output of
    // "-" and with no output named.
    if (options.stats_path == kStandardStream && options.output_path == kStandardStream) {
        return "--stats - writes to standard output, which carries the video; name an output file or a "
               "statistics file";
    }
    return std::nullopt;
}

ParseOutcome Complete(RawHostOptions& raw) {
    // CollectSnapshots must come before CompleteScaleOptions, which tests the collected snapshots
    // against --frames. Each check returns nullopt when satisfied, and its message otherwise.
    for (auto check : {CollectSnapshots, CompleteScaleOptions, ResolveInterlaceMode, CheckStreams}) {
        if (const std::optional<std::string> problem = check(raw)) {
            return Refuse(*problem);
        }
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
    app.footer(HelpFooter());
    RawHostOptions raw;
    AddSliderOptions(app, raw.options.settings);
    AddCheckboxOptions(app, raw.options.settings);
    AddHostOptions(app, raw);
    AddScaleOptions(app, raw);
    try {
        // CLI11 throws for --help and --version too, so the handler below also serves requests
        // that succeed.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream err;
        ParseOutcome outcome;
        // exit() returns 0 for help and version, whose text goes to out, and a nonzero code for
        // errors, whose text goes to err. The various nonzero codes all become kExitUsage.
        const bool failed = app.exit(error, out, err) != 0;
        outcome.exit_code = failed ? kExitUsage : kExitDone;
        outcome.message = (failed ? "medianfilter: " : "") + out.str() + err.str();
        return outcome;
    }
    return Complete(raw);
}

}  // namespace medianfilter::host
