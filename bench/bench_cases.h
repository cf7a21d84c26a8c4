#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bench/bench_content.h"
#include "filter/kernels.h"

namespace medianfilter::bench {

// The whole per-frame entry point with one set of settings (all others at
// their defaults).
struct FrameCase {
    const char* name;
    BenchContent content;
    int32_t passes;
    bool window_3x3;
    bool temporal_gate;
    bool show_judgement;
};

inline constexpr FrameCase kFrameCases[] = {
    {"defaults", BenchContent::kProgressive, 1, false, false, false},
    {"defaults", BenchContent::kInterlaced, 1, false, false, false},
    {"5 passes", BenchContent::kProgressive, 5, false, false, false},
    {"5 passes", BenchContent::kInterlaced, 5, false, false, false},
    {"3x3", BenchContent::kProgressive, 1, true, false, false},
    {"3x3 5 passes", BenchContent::kProgressive, 5, true, false, false},
    {"gate", BenchContent::kProgressive, 1, false, true, false},
    {"gate 5 passes", BenchContent::kProgressive, 5, false, true, false},
    {"display", BenchContent::kInterlaced, 1, false, false, true},
    {"defaults", BenchContent::kNoise, 1, false, false, false},
    {"defaults", BenchContent::kDetailed, 1, false, false, false},
};

// Frames of changing content through one instance with the default
// settings, one after the other and round again: at every change the
// instance's guess from the frame before is wrong. Measured per frame.
struct StreamCase {
    const char* name;
    std::array<BenchContent, 3> contents;
};

inline constexpr StreamCase kStreamCases[] = {
    {"defaults changing", {BenchContent::kProgressive, BenchContent::kInterlaced, BenchContent::kDetailed}},
};

enum class KernelKind {
    kCount,
    kCountWithMap,
    kRawCount,
    kBobCount,
    kBobCountOnly,
    kMedianPass,
    kMedianPassBands,  // band after band, as a host that never holds a whole picture runs it
    kCountAndPass,
    kBobAndPass,
    // The same counts band by band, each band's rows and halo copied into
    // one buffer reused for every band, as a host that decodes band by band
    // fills it; and those copies alone, to tell the counts' share.
    kCountBands,
    kBobCountOnlyBands,
    kBandCopies,
    // The band counts read in place from the whole frame, without copies:
    // their cost against the whole-frame counts'.
    kCountBandsInFrame,
    kBobCountOnlyBandsInFrame,
};

// The rows of a band in the band rows of the table.
inline constexpr int32_t kBenchBandRows = 64;

// One kernel of the table on its own, with the default settings' levels.
struct KernelCase {
    const char* name;
    BenchContent content;
    KernelKind kind;
    MedianWindow window;
    PassRows rows;
    TemporalGate gate;
};

inline constexpr KernelCase kKernelCases[] = {
    {"comb count", BenchContent::kProgressive, KernelKind::kCount, kCrossWindow, kAdjacentRows, kNoGate},
    {"comb count", BenchContent::kInterlaced, KernelKind::kCount, kCrossWindow, kAdjacentRows, kNoGate},
    {"comb count, bands of 64 + copies", BenchContent::kProgressive, KernelKind::kCountBands, kCrossWindow,
     kAdjacentRows, kNoGate},
    {"comb count, bands of 64 + copies", BenchContent::kInterlaced, KernelKind::kCountBands, kCrossWindow,
     kAdjacentRows, kNoGate},
    {"comb count, bands of 64 in the frame", BenchContent::kProgressive, KernelKind::kCountBandsInFrame,
     kCrossWindow, kAdjacentRows, kNoGate},
    {"comb count, bands of 64 in the frame", BenchContent::kInterlaced, KernelKind::kCountBandsInFrame,
     kCrossWindow, kAdjacentRows, kNoGate},
    {"band copies of 64 + comb halo", BenchContent::kProgressive, KernelKind::kBandCopies, kCrossWindow,
     kAdjacentRows, kNoGate},
    {"comb count + map", BenchContent::kInterlaced, KernelKind::kCountWithMap, kCrossWindow, kAdjacentRows, kNoGate},
    {"raw count", BenchContent::kInterlaced, KernelKind::kRawCount, kCrossWindow, kAdjacentRows, kNoGate},
    {"bob + count", BenchContent::kInterlaced, KernelKind::kBobCount, kCrossWindow, kAdjacentRows, kNoGate},
    {"bob count only", BenchContent::kInterlaced, KernelKind::kBobCountOnly, kCrossWindow, kAdjacentRows, kNoGate},
    {"bob count only, bands of 64 + copies", BenchContent::kInterlaced, KernelKind::kBobCountOnlyBands, kCrossWindow,
     kAdjacentRows, kNoGate},
    {"bob count only, bands of 64 in the frame", BenchContent::kInterlaced, KernelKind::kBobCountOnlyBandsInFrame,
     kCrossWindow, kAdjacentRows, kNoGate},
    {"pass cross", BenchContent::kProgressive, KernelKind::kMedianPass, kCrossWindow, kAdjacentRows, kNoGate},
    {"pass cross bands of 64", BenchContent::kProgressive, KernelKind::kMedianPassBands, kCrossWindow, kAdjacentRows,
     kNoGate},
    {"count + pass", BenchContent::kProgressive, KernelKind::kCountAndPass, kCrossWindow, kAdjacentRows, kNoGate},
    {"count + pass", BenchContent::kInterlaced, KernelKind::kCountAndPass, kCrossWindow, kAdjacentRows, kNoGate},
    {"bob + field pass", BenchContent::kInterlaced, KernelKind::kBobAndPass, kCrossWindow, kFieldRows, kNoGate},
    {"bob + field pass", BenchContent::kDetailed, KernelKind::kBobAndPass, kCrossWindow, kFieldRows, kNoGate},
    {"bob + progressive pass", BenchContent::kDetailed, KernelKind::kBobAndPass, kCrossWindow, kAdjacentRows,
     kNoGate},
    {"count + pass", BenchContent::kDetailed, KernelKind::kCountAndPass, kCrossWindow, kAdjacentRows, kNoGate},
    {"comb count", BenchContent::kDetailed, KernelKind::kCount, kCrossWindow, kAdjacentRows, kNoGate},
    {"pass cross field", BenchContent::kInterlaced, KernelKind::kMedianPass, kCrossWindow, kFieldRows, kNoGate},
    {"pass cross field bands of 64", BenchContent::kInterlaced, KernelKind::kMedianPassBands, kCrossWindow,
     kFieldRows, kNoGate},
    {"pass cross gate", BenchContent::kProgressive, KernelKind::kMedianPass, kCrossWindow, kAdjacentRows, kWithGate},
    {"pass 3x3", BenchContent::kProgressive, KernelKind::kMedianPass, kSquareWindow, kAdjacentRows, kNoGate},
    {"pass 3x3 field", BenchContent::kInterlaced, KernelKind::kMedianPass, kSquareWindow, kFieldRows, kNoGate},
    {"pass cross", BenchContent::kNoise, KernelKind::kMedianPass, kCrossWindow, kAdjacentRows, kNoGate},
    {"comb count", BenchContent::kNoise, KernelKind::kCount, kCrossWindow, kAdjacentRows, kNoGate},
};

struct FrameSize {
    int32_t width;
    int32_t height;
};
inline constexpr FrameSize kFrameSizes[] = {{720, 480}, {1920, 1080}};

// One prepared measurement. Prepare restores the inputs (untimed); Run is
// the timed call.
class BenchRun {
public:
    virtual ~BenchRun() = default;
    virtual void Prepare() = 0;
    virtual void Run() = 0;
    // The frames one Run filters: ratios are per frame.
    virtual int32_t FramesPerRun() const { return 1; }
};

std::unique_ptr<BenchRun> MakeFrameRun(const FrameCase& frame_case, const BenchClip& clip, CpuLevel level);
// The clips of a stream case, in its order, all of one size.
using StreamClips = std::array<const BenchClip*, 3>;
std::unique_ptr<BenchRun> MakeStreamRun(const StreamCase& stream_case, const StreamClips& clips, CpuLevel level);
std::unique_ptr<BenchRun> MakeKernelRun(const KernelCase& kernel_case, const BenchClip& clip, CpuLevel level);

// Whether this processor runs the level (the table leaves the others out).
bool LevelAvailable(CpuLevel level);

}  // namespace medianfilter::bench
