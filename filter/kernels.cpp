#include "filter/kernels.h"

#include <cstdlib>
#include <cstring>

#include "filter/comb_detector.h"
#include "filter/interlace_judgement.h"
#include "filter/median_pass.h"

#if MEDIANFILTER_X86_KERNELS
#include "filter/x86/x86_kernels.h"
#endif

namespace medianfilter {
namespace {

// Fixes the three options at compile time, giving each combination a function of the plain
// MedianPassKernel type that can sit in the table.
template <MedianWindow kWindow, PassRows kRows, TemporalGate kGate>
int64_t ScalarMedianPass(const MedianPassJob& job) {
    return MedianPass(job, MedianPassMode{kWindow == kSquareWindow, kRows == kFieldRows, kGate == kWithGate});
}

template <MedianWindow kWindow, PassRows kRows>
int64_t ScalarMedianPassBand(const MedianPassBandJob& job) {
    return MedianPassBand(job, MedianPassMode{kWindow == kSquareWindow, kRows == kFieldRows, false});
}

// The count reads the image just built in target, so the two calls cannot be swapped and target
// must be a real buffer here, unlike for bob_count_only.
int32_t ScalarBobCount(const BobCountJob& job) {
    BuildBobImage(job.geometry, job.source, job.target);
    return CountCombsRaw(CombCountJob{job.target, job.geometry, job.comb_level, job.buffers, nullptr});
}

void ScalarDisplay(const DisplayJob& job) {
    RenderJudgementDisplay(job.geometry, job.comb_map, job.target, job.interlaced);
}

struct LevelName {
    CpuLevel level;
    const char* name;
};
// Each level needs an entry: a slot left unfilled would hold a null name, which strcmp in
// ParseCpuLevel cannot take.
constexpr LevelName kLevelNames[kCpuLevelCount] = {
    {CpuLevel::kScalar, "scalar"},
    {CpuLevel::kSse2, "sse2"},
    {CpuLevel::kAvx2, "avx2"},
};

}  // namespace

KernelTable ScalarKernels() {
    KernelTable table{};
    table.level = CpuLevel::kScalar;
    table.median_pass[kCrossWindow][kAdjacentRows][kNoGate] = ScalarMedianPass<kCrossWindow, kAdjacentRows, kNoGate>;
    table.median_pass[kCrossWindow][kAdjacentRows][kWithGate] = ScalarMedianPass<kCrossWindow, kAdjacentRows, kWithGate>;
    table.median_pass[kCrossWindow][kFieldRows][kNoGate] = ScalarMedianPass<kCrossWindow, kFieldRows, kNoGate>;
    table.median_pass[kCrossWindow][kFieldRows][kWithGate] = ScalarMedianPass<kCrossWindow, kFieldRows, kWithGate>;
    table.median_pass[kSquareWindow][kAdjacentRows][kNoGate] = ScalarMedianPass<kSquareWindow, kAdjacentRows, kNoGate>;
    table.median_pass[kSquareWindow][kAdjacentRows][kWithGate] =
        ScalarMedianPass<kSquareWindow, kAdjacentRows, kWithGate>;
    table.median_pass[kSquareWindow][kFieldRows][kNoGate] = ScalarMedianPass<kSquareWindow, kFieldRows, kNoGate>;
    table.median_pass[kSquareWindow][kFieldRows][kWithGate] = ScalarMedianPass<kSquareWindow, kFieldRows, kWithGate>;
    table.count_combs = CountCombs;
    table.count_combs_raw = CountCombsRaw;
    table.bob_count = ScalarBobCount;
    table.bob_count_only = CountBobImageRaw;
    table.render_display = ScalarDisplay;
    table.count_combs_band = CountCombsBand;
    table.bob_count_band = CountBobImageBand;
    table.median_pass_band[kCrossWindow][kAdjacentRows] = ScalarMedianPassBand<kCrossWindow, kAdjacentRows>;
    table.median_pass_band[kCrossWindow][kFieldRows] = ScalarMedianPassBand<kCrossWindow, kFieldRows>;
    table.median_pass_band[kSquareWindow][kAdjacentRows] = ScalarMedianPassBand<kSquareWindow, kAdjacentRows>;
    table.median_pass_band[kSquareWindow][kFieldRows] = ScalarMedianPassBand<kSquareWindow, kFieldRows>;
    return table;
}

CpuLevel DetectCpuLevel() {
#if MEDIANFILTER_X86_KERNELS
    return x86::DetectCpuLevel();
#else
    return CpuLevel::kScalar;
#endif
}

KernelTable SelectKernels(CpuLevel cap) {
    KernelTable table = ScalarKernels();
    const CpuLevel detected = DetectCpuLevel();
    // A cap can lower the level but not raise it: an AVX2 cap on an SSE2 processor gives SSE2, and
    // a scalar cap gives scalar anywhere.
    const CpuLevel level = static_cast<int32_t>(cap) < static_cast<int32_t>(detected) ? cap : detected;
#if MEDIANFILTER_X86_KERNELS
    // Each level builds on the one below, so a kernel that a level lacks
    // stays the best one below it.
    if (level >= CpuLevel::kSse2) {
        x86::InstallMedianPassSse2(table);
        x86::InstallCombCountSse2(table);
        x86::InstallCountAndPassSse2(table);
        x86::InstallBobAndPassSse2(table);
    }
    if (level >= CpuLevel::kAvx2) {
        x86::InstallMedianPassAvx2(table);
        x86::InstallCombCountAvx2(table);
        x86::InstallCountAndPassAvx2(table);
        x86::InstallBobAndPassAvx2(table);
    }
#endif
    // Replaces the scalar level set by ScalarKernels. It names the level chosen, even if some
    // slots still hold a kernel from a lower one.
    table.level = level;
    return table;
}

// The match is exact and case-sensitive, so "AVX2" is refused. Null is accepted as no name, which
// lets the result of getenv be passed straight in.
bool ParseCpuLevel(const char* name, CpuLevel& level) {
    if (name == nullptr) {
        return false;
    }
    for (const LevelName& entry : kLevelNames) {
        if (std::strcmp(name, entry.name) == 0) {
            level = entry.level;
            return true;
        }
    }
    return false;
}

const char* CpuLevelName(CpuLevel level) {
    for (const LevelName& entry : kLevelNames) {
        if (entry.level == level) {
            return entry.name;
        }
    }
    // Reached only for a value outside the enumerators, so callers get a printable string in every
    // case.
    return "unknown";
}

CpuLevel CpuCapFromEnvironment() {
    CpuLevel cap = CpuLevel::kAvx2;
    // The result can be ignored because a failed parse leaves cap at the highest level set above.
    ParseCpuLevel(std::getenv(kCpuCapVariable), cap);
    return cap;
}

}  // namespace medianfilter
