// Prints the speed table: every frame case and kernel at every level the
// processor has, as the median ratio to a memcpy of the same frame measured
// in the same run. Plain C++ with no benchmark library, so that the 32-bit
// Windows build runs the very same measurement under wine.
//
// Usage: medianfilter_ratio_table [rounds [text]] -- with a text, only the
// rows whose description contains it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/ratio.h"

namespace medianfilter::bench {
namespace {

constexpr int32_t kDefaultRounds = 15;
// Divisor for the derived rows: the difference between a five-pass and a one-pass case is the cost
// of 5 - 1 = 4 passes.
constexpr int32_t kFurtherPasses = 4;  // five passes against one
// The order fixes the order of the printed columns and must match the heading printed in main.
constexpr CpuLevel kLevels[] = {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2};

// The cost of each pass beyond the first, from a five-pass and a one-pass case.
struct FurtherPass {
    // The label is what gets printed. The two case names are looked up among the measured frame
    // cases, so they must match the names there exactly; a name that is not found drops the row
    // without a message.
    const char* label;
    const char* five_passes;
    const char* one_pass;
    BenchContent content;
};
constexpr FurtherPass kFurtherPassRows[] = {
    {"each further cross pass", "5 passes", "defaults", BenchContent::kProgressive},
    {"each further field pass", "5 passes", "defaults", BenchContent::kInterlaced},
    {"each further 3x3 pass", "3x3 5 passes", "3x3", BenchContent::kProgressive},
    {"each further gated pass", "gate 5 passes", "gate", BenchContent::kProgressive},
};

using LevelRatios = std::map<CpuLevel, double>;

// The content is part of the key because one name can occur with several contents: "defaults" is
// looked up for both progressive and interlaced below.
std::string FrameKey(const char* name, BenchContent content) {
    return std::string(name) + "/" + ContentName(content);
}

struct TableRequest {
    int32_t rounds;
    std::string only;  // measure only rows whose description contains this
};

bool Wanted(const TableRequest& request, const std::string& what, const std::string& content) {
    // The search covers the row's description and its content as one text, and it is
    // case-sensitive. "kernel: " therefore selects the kernel rows, and the name of a content
    // selects rows measured on it.
    return (what + " " + content).find(request.only) != std::string::npos;
}

bool Wanted(const TableRequest& request, const std::string& what, BenchContent content) {
    return Wanted(request, what, std::string(ContentName(content)));
}

// The contents of a stream case, as "a, b, c".
std::string StreamContents(const StreamCase& stream_case) {
    std::string names;
    for (const BenchContent content : stream_case.contents) {
        names += (names.empty() ? "" : ", ") + std::string(ContentName(content));
    }
    return names;
}

// Writes one table row with a cell for each entry of kLevels. A level without a measurement gets a
// dash, so the later columns stay under their headings.
void PrintRow(const char* size, const std::string& what, const std::string& content, const LevelRatios& ratios) {
    std::printf("| %s | %s | %s |", size, what.c_str(), content.c_str());
    for (const CpuLevel level : kLevels) {
        const auto found = ratios.find(level);
        if (found == ratios.end()) {
            std::printf(" - |");
        } else {
            std::printf(" %.2f |", found->second);
        }
    }
    std::printf("\n");
    // Measuring takes a while, and output sent to a file or pipe is buffered; flushing shows each
    // row as soon as it is ready.
    std::fflush(stdout);
}

void PrintRow(const char* size, const std::string& what, BenchContent content, const LevelRatios& ratios) {
    PrintRow(size, what, std::string(ContentName(content)), ratios);
}

// Builds and measures a fresh run for each level the processor has, all against one FrameCopy of
// the clip. Unavailable levels are left out of the map, which PrintRow shows as dashes. The run is
// destroyed before the next level's is built, so their buffers do not exist at the same time.
template <typename MakeRun>
LevelRatios MeasureLevels(const BenchClip& clip, int32_t rounds, MakeRun&& make_run) {
    LevelRatios ratios;
    FrameCopy copy(clip);
    for (const CpuLevel level : kLevels) {
        if (LevelAvailable(level)) {
            const std::unique_ptr<BenchRun> run = make_run(level);
            ratios[level] = MedianRatio(*run, copy, rounds);
        }
    }
    return ratios;
}

// Measures and prints one frame size: frame cases, stream cases, the rows derived from the frame
// cases, then the kernels. The order matters for the derived rows, which read the results
// collected in frames. That map is local, so ratios of different sizes never mix.
void PrintSize(const FrameSize& size, const TableRequest& request) {
    const int32_t rounds = request.rounds;
    const std::string size_name = std::to_string(size.width) + "x" + std::to_string(size.height);
    // The runs refer to these clips rather than owning them, so the map must outlive them. Nothing
    // is inserted after the loop below, and map elements keep their addresses in any case.
    std::map<BenchContent, BenchClip> clips;
    for (const BenchContent content : {BenchContent::kProgressive, BenchContent::kInterlaced, BenchContent::kNoise,
                                       BenchContent::kDetailed}) {
        clips.emplace(content, MakeBenchClip(content, size.width, size.height));
    }
    std::map<std::string, LevelRatios> frames;
    for (const FrameCase& frame_case : kFrameCases) {
        const std::string what = std::string("frame: ") + frame_case.name;
        if (!Wanted(request, what, frame_case.content)) {
            continue;
        }
        // A case whose content is not among the four made above would throw here.
        const BenchClip& clip = clips.at(frame_case.content);
        const LevelRatios ratios = MeasureLevels(clip, rounds, [&](CpuLevel level) {
            return MakeFrameRun(frame_case, clip, level);
        });
        // Kept under name and content for the derived rows further down.
        frames[FrameKey(frame_case.name, frame_case.content)] = ratios;
        PrintRow(size_name.c_str(), what, frame_case.content, ratios);
    }
    for (const StreamCase& stream_case : kStreamCases) {
        const std::string what = std::string("frame: ") + stream_case.name;
        const std::string contents = StreamContents(stream_case);
        if (!Wanted(request, what, contents)) {
            continue;
        }
        StreamClips stream_clips{};
        for (size_t i = 0; i < stream_clips.size(); ++i) {
            stream_clips[i] = &clips.at(stream_case.contents[i]);
        }
        // One clip is enough for the yardstick: the clips are all made for the same size, so
        // copying a frame of any of them moves the same amount of data.
        const LevelRatios ratios = MeasureLevels(*stream_clips[0], rounds, [&](CpuLevel level) {
            return MakeStreamRun(stream_case, stream_clips, level);
        });
        PrintRow(size_name.c_str(), what, contents, ratios);
    }
    for (const FurtherPass& row : kFurtherPassRows) {
        const auto five_found = frames.find(FrameKey(row.five_passes, row.content));
        const auto one_found = frames.find(FrameKey(row.one_pass, row.content));
        // Both cases must have been measured. If the text on the command line selects just one of
        // them, the derived row is left out, even if its own label would match.
        if (five_found == frames.end() || one_found == frames.end()) {
            continue;
        }
        const LevelRatios& five = five_found->second;
        const LevelRatios& one = one_found->second;
        LevelRatios further;
        for (const auto& [level, ratio] : five) {
            // A five-pass ratio of 9.0 and a one-pass ratio of 3.0 give (9.0 - 3.0) / 4 = 1.5
            // copies for each further pass. The lookup in one succeeds because both maps were
            // filled for the same available levels.
            further[level] = (ratio - one.at(level)) / kFurtherPasses;
        }
        PrintRow(size_name.c_str(), row.label, row.content, further);
    }
    for (const KernelCase& kernel_case : kKernelCases) {
        const std::string what = std::string("kernel: ") + kernel_case.name;
        if (!Wanted(request, what, kernel_case.content)) {
            continue;
        }
        const BenchClip& clip = clips.at(kernel_case.content);
        const LevelRatios ratios = MeasureLevels(clip, rounds, [&](CpuLevel level) {
            return MakeKernelRun(kernel_case, clip, level);
        });
        PrintRow(size_name.c_str(), what, kernel_case.content, ratios);
    }
}

}  // namespace
}  // namespace medianfilter::bench

int main(int argc, char** argv) {
    using namespace medianfilter::bench;
    // atoi gives 0 for an argument that does not start with a number, which the check below
    // rejects; "12abc" passes as 12.
    const TableRequest request{argc > 1 ? std::atoi(argv[1]) : kDefaultRounds, argc > 2 ? argv[2] : ""};
    if (request.rounds <= 0 || argc > 3) {
        // Goes to stderr so that a redirected table never contains the usage text.
        std::fprintf(stderr, "usage: %s [rounds [text]]   (rounds: a positive number, default %d)\n", argv[0],
                     kDefaultRounds);
        return 2;
    }
    std::printf("| size | what | content | scalar | sse2 | avx2 |\n|---|---|---|---|---|---|\n");
    for (const FrameSize& size : kFrameSizes) {
        PrintSize(size, request);
    }
    return 0;
}
