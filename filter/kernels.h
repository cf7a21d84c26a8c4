#pragma once

#include <cstdint>

#include "filter/band_jobs.h"
#include "filter/pixel.h"
#include "filter/work_buffers.h"

namespace medianfilter {

// Instruction-set levels, in increasing order: a level may use everything
// the levels below it use.
enum class CpuLevel : int32_t { kScalar = 0, kSse2 = 1, kAvx2 = 2 };
inline constexpr int32_t kCpuLevelCount = 3;

// One median pass with every option resolved: the kernel reads nothing of
// the host's settings. prev_image and next_image are set exactly for the
// gated kernels. buffers serve the geometry (Ensure ran).
struct MedianPassJob {
    const Pixel* source;
    Pixel* target;  // distinct from and not overlapping source
    const Pixel* prev_image;
    const Pixel* next_image;
    FrameGeometry geometry;
    int32_t median_threshold;
    int32_t temporal_threshold;
    WorkBuffers* buffers;
};
// Writes every pixel in use of the target, nothing else; returns the number
// of pixels that took another pixel of the window.
using MedianPassKernel = int64_t (*)(const MedianPassJob& job);

// One comb count. With map set, the count writes its magnitudes into the y
// slots of map (which must hold CombMapSlots(geometry)).
struct CombCountJob {
    const Pixel* image;
    FrameGeometry geometry;
    int32_t comb_level;
    WorkBuffers* buffers;
    Pixel* map;
};
using CombCountKernel = int32_t (*)(const CombCountJob& job);

// The two-pass check: writes the bob image of source into target and returns
// the raw comb count of that bob image (no map).
struct BobCountJob {
    const Pixel* source;
    Pixel* target;
    FrameGeometry geometry;
    int32_t comb_level;
    WorkBuffers* buffers;
};
using BobCountKernel = int32_t (*)(const BobCountJob& job);
// The bob_count_only kernels give the same count with target untouched (it
// may be null): for a frame whose first pass overwrites work_image anyway.

// The judgement display: the y slots of comb_map, cb 0 and cr as the final
// judgement gives, written into every pixel in use of target.
struct DisplayJob {
    const Pixel* comb_map;
    Pixel* target;
    FrameGeometry geometry;
    bool interlaced;
};
using DisplayKernel = void (*)(const DisplayJob& job);

// The comb count of a frame and, in the same sweep, the progressive median
// pass that follows it when the frame turns out progressive. pass must be a
// progressive job (adjacent rows); the count has no map.
struct CountAndPassJob {
    MedianPassJob pass;
    int32_t comb_level;
    // A count above it makes the frame interlaced, so the pass is no longer
    // wanted: the kernel may leave the target as scratch from then on.
    int32_t comb_count_limit;
};
struct CountAndPassResult {
    int32_t comb_count;   // always exact: what count_combs gives
    bool pass_completed;  // the target holds the whole pass; always so while comb_count <= the limit
    int64_t replaced;     // the pass's count of replaced pixels, when completed
};
using CountAndPassKernel = CountAndPassResult (*)(const CountAndPassJob& job);

// The two-pass check of a frame judged interlaced and, in the same sweep,
// the median pass that follows it: the field-mode pass, wanted when the
// check keeps the judgement, or the progressive one, wanted when it
// overturns it. The kernel of the table's row step runs the pass of that
// step; the bob image is counted from pass.source, never written.
struct BobAndPassJob {
    MedianPassJob pass;
    int32_t comb_level;
    // With the field-mode pass, a bob count above it overturns the
    // judgement, so that pass is no longer wanted: the kernel may leave the
    // target as scratch from then on. The progressive pass always runs to
    // the end.
    int32_t bob_count_limit;
};
struct BobAndPassResult {
    int32_t bob_count;    // always exact: what bob_count_only gives
    bool pass_completed;  // the target holds the whole pass; always so while bob_count <= the limit
    int64_t replaced;     // the pass's count of replaced pixels, when completed
};
using BobAndPassKernel = BobAndPassResult (*)(const BobAndPassJob& job);

enum MedianWindow : int32_t { kCrossWindow = 0, kSquareWindow = 1, kMedianWindowCount = 2 };
enum PassRows : int32_t { kAdjacentRows = 0, kFieldRows = 1, kPassRowsCount = 2 };
enum TemporalGate : int32_t { kNoGate = 0, kWithGate = 1, kTemporalGateCount = 2 };

// The kernels one filter instance runs, chosen once when it starts.
struct KernelTable {
    CpuLevel level;
    MedianPassKernel median_pass[kMedianWindowCount][kPassRowsCount][kTemporalGateCount];
    CombCountKernel count_combs;
    CombCountKernel count_combs_raw;
    BobCountKernel bob_count;
    BobCountKernel bob_count_only;
    DisplayKernel render_display;
    // Null where the level has no such kernel (the scalar table): the count
    // and the pass then run one after the other.
    CountAndPassKernel count_and_pass[kMedianWindowCount][kTemporalGateCount];
    // Null likewise: the bob count and the pass then run one after the
    // other.
    BobAndPassKernel bob_and_pass[kMedianWindowCount][kPassRowsCount][kTemporalGateCount];
    // The same work band by band, for hosts that never hold a whole picture.
    CombCountBandKernel count_combs_band;
    BobCountBandKernel bob_count_band;
    MedianPassBandKernel median_pass_band[kMedianWindowCount][kPassRowsCount];
};

// The plain reference kernels.
KernelTable ScalarKernels();

// The best level this processor (and its operating system) can run.
CpuLevel DetectCpuLevel();

// The kernels of the best level that both the processor and `cap` allow.
// table.level tells which level was chosen.
KernelTable SelectKernels(CpuLevel cap);

// Reads a level name: "scalar", "sse2" or "avx2". Returns false, leaving
// `level` alone, for anything else.
bool ParseCpuLevel(const char* name, CpuLevel& level);
const char* CpuLevelName(CpuLevel level);

// The environment variable that caps the level, read when an instance starts.
inline constexpr char kCpuCapVariable[] = "MEDIANFILTER_CPU";

// The cap that MEDIANFILTER_CPU sets; no cap (the highest level) when it is
// unset or names no level.
CpuLevel CpuCapFromEnvironment();

}  // namespace medianfilter
