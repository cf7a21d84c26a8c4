#include "wintest/kernel_level_checks.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "filter/comb_detector.h"
#include "filter/kernels.h"
#include "filter/work_buffers.h"
#include "tests/support/cross_tie_frame.h"
#include "wintest/band_count_checks.h"
#include "wintest/guarded_block.h"

namespace wintest {
namespace {

using medianfilter::CpuLevel;
using medianfilter::FrameGeometry;
using medianfilter::KernelTable;
using medianfilter::MedianPassJob;
using medianfilter::MedianPassKernel;
using medianfilter::Pixel;

// Fills a target before a run, so a slot that one kernel writes and the other leaves alone shows
// up in the comparison.
constexpr Pixel kTargetMarker{-0x2222, 0x0666, -0x0666};
constexpr int32_t kImpulseOneIn = 9;

struct Thresholds {
    int32_t median;
    int32_t temporal;
};

// The host's layout: (height - 1) * stride + width pixels, the last one
// right before an inaccessible page.
std::size_t SlotCount(const FrameGeometry& geometry) {
    // Needs a height of at least 1. Width 10, height 4 and stride 11 give 3 * 11 + 10 = 43 slots,
    // since the last row has no padding behind it.
    return static_cast<std::size_t>(geometry.height - 1) * static_cast<std::size_t>(geometry.stride) +
           static_cast<std::size_t>(geometry.width);
}

class GuardedImage {
public:
    explicit GuardedImage(const FrameGeometry& geometry)
        : slots_(SlotCount(geometry)), block_(slots_ * sizeof(Pixel)) {}
    Pixel* data() { return reinterpret_cast<Pixel*>(block_.data()); }
    const Pixel* data() const { return reinterpret_cast<const Pixel*>(block_.data()); }
    std::size_t slots() const { return slots_; }
    // Copies padding slots too, so that comparing two copies also covers writes between width and
    // stride.
    std::vector<Pixel> Slots() const { return std::vector<Pixel>(data(), data() + slots_); }

private:
    // Has to stay declared before block_, whose size is computed from it in the initialiser list;
    // members are initialised in order of declaration.
    std::size_t slots_;
    GuardedBlock block_;
};

// Noise over the whole luma range or a smooth ramp with impulses in it,
// every pixel with colours of its own; neighbours near the source's lumas.
void Paint(GuardedImage& source, GuardedImage& prev, GuardedImage& next, bool noise, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    std::uniform_int_distribution<int32_t> nearby(-200, 200);
    std::uniform_int_distribution<int32_t> impulse(0, kImpulseOneIn - 1);
    for (std::size_t i = 0; i < source.slots(); ++i) {
        // The ramp runs from 1000 to 1540 in steps of 9 and starts again after 61 slots. An
        // impulse moves it by up to 20000 either way, so these lumas stay between -19000 and 21540
        // and fit 16 bits.
        int32_t luma = noise ? any(random) : 1000 + static_cast<int32_t>(i % 61) * 9;
        if (!noise && impulse(random) == 0) {
            luma += nearby(random) * 100;
        }
        source.data()[i] = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(any(random)),
                                 static_cast<int16_t>(any(random))};
        // A source luma near the end of the range can wrap when narrowed: 32767 + 200 becomes
        // -32569. The temporal difference is then 65336, close to the largest that two 16-bit
        // lumas can have.
        prev.data()[i] = Pixel{static_cast<int16_t>(luma + nearby(random)), 0, 0};
        next.data()[i] = Pixel{static_cast<int16_t>(luma + nearby(random)), 0, 0};
    }
}

// A painted frame with its two neighbours, each flush against an
// inaccessible page; a kernel without the gate is handed no neighbours.
struct PaintedFrames {
    PaintedFrames(const FrameGeometry& geometry, bool noise, uint32_t seed)
        : source(geometry), prev(geometry), next(geometry) {
        // Paint goes by the source's slot count alone, which works because the three images share
        // one geometry.
        Paint(source, prev, next, noise, seed);
    }
    // Null rather than an unused image: an ungated kernel that reads a neighbour faults instead of
    // quietly getting plausible pixels.
    const GuardedImage* Prev(bool gated) const { return gated ? &prev : nullptr; }
    const GuardedImage* Next(bool gated) const { return gated ? &next : nullptr; }

    GuardedImage source;
    GuardedImage prev;
    GuardedImage next;
};

struct PassResult {
    std::vector<Pixel> target;
    int64_t replaced;
};

// A marked target, buffers grown for the frame, and the pass job over them.
class PassSetup {
public:
    // The job borrows source, prev and next by pointer, so they must outlive this object. Ensure
    // has to come before a kernel runs, because the job hands over the buffers it prepares.
    PassSetup(const FrameGeometry& geometry, const GuardedImage& source, const GuardedImage* prev,
              const GuardedImage* next, const Thresholds& thresholds)
        : target_(geometry) {
        for (std::size_t i = 0; i < target_.slots(); ++i) {
            target_.data()[i] = kTargetMarker;
        }
        medianfilter::Ensure(buffers_, geometry);
        job_ = MedianPassJob{source.data(),
                             target_.data(),
                             prev != nullptr ? prev->data() : nullptr,
                             next != nullptr ? next->data() : nullptr,
                             geometry,
                             thresholds.median,
                             thresholds.temporal,
                             &buffers_};
    }
    // Copying is off because job_ points at this object's own target_ and buffers_; a copy would
    // keep pointing into the original, and both would release the same buffers.
    PassSetup(const PassSetup&) = delete;
    PassSetup& operator=(const PassSetup&) = delete;
    ~PassSetup() { medianfilter::Release(buffers_); }

    const MedianPassJob& job() const { return job_; }
    std::vector<Pixel> TargetSlots() const { return target_.Slots(); }

private:
    GuardedImage target_;
    medianfilter::WorkBuffers buffers_{};
    MedianPassJob job_{};
};

PassResult RunKernel(MedianPassKernel kernel, const FrameGeometry& geometry, const GuardedImage& source,
                     const GuardedImage* prev, const GuardedImage* next, const Thresholds& thresholds) {
    // A new setup per run keeps one kernel's target and buffers from reaching the other. The
    // target is copied into the result before the setup and its pages go away.
    const PassSetup setup(geometry, source, prev, next, thresholds);
    const int64_t replaced = kernel(setup.job());
    return PassResult{setup.TargetSlots(), replaced};
}

struct Slot {
    medianfilter::MedianWindow window;
    medianfilter::PassRows rows;
    medianfilter::TemporalGate gate;
};

// The eight combinations of two windows, two row modes and the gate; the three values index a
// kernel table directly.
constexpr Slot kSlots[] = {
    {medianfilter::kCrossWindow, medianfilter::kAdjacentRows, medianfilter::kNoGate},
    {medianfilter::kCrossWindow, medianfilter::kAdjacentRows, medianfilter::kWithGate},
    {medianfilter::kCrossWindow, medianfilter::kFieldRows, medianfilter::kNoGate},
    {medianfilter::kCrossWindow, medianfilter::kFieldRows, medianfilter::kWithGate},
    {medianfilter::kSquareWindow, medianfilter::kAdjacentRows, medianfilter::kNoGate},
    {medianfilter::kSquareWindow, medianfilter::kAdjacentRows, medianfilter::kWithGate},
    {medianfilter::kSquareWindow, medianfilter::kFieldRows, medianfilter::kNoGate},
    {medianfilter::kSquareWindow, medianfilter::kFieldRows, medianfilter::kWithGate},
};

MedianPassKernel At(const KernelTable& table, const Slot& slot) {
    return table.median_pass[slot.window][slot.rows][slot.gate];
}

std::string SlotName(const Slot& slot) {
    return std::string(slot.window == medianfilter::kSquareWindow ? "3x3" : "cross") +
           (slot.rows == medianfilter::kFieldRows ? " field" : " adjacent") +
           (slot.gate == medianfilter::kWithGate ? " gated" : "");
}

// Keeps the frame comparisons from being empty: a slot that had fallen back to the scalar kernel
// would match its reference trivially, and one taken from the level below would test that level
// again.
void CheckOwnKernels(CpuLevel level, CheckLog& log) {
    const KernelTable table = medianfilter::SelectKernels(level);
    const KernelTable scalar = medianfilter::ScalarKernels();
    // Takes the level below by subtracting one from the enumerator's number, so the argument must
    // not be the lowest level.
    const KernelTable below = medianfilter::SelectKernels(static_cast<CpuLevel>(static_cast<int32_t>(level) - 1));
    log.Expect(table.level == level, "the table is of the level asked for");
    struct CombKernel {
        const char* name;
        bool own;  // neither the scalar one nor the one of the level below
    };
    const CombKernel comb_kernels[] = {
        {"comb count", table.count_combs != scalar.count_combs && table.count_combs != below.count_combs},
        {"raw count", table.count_combs_raw != scalar.count_combs_raw && table.count_combs_raw != below.count_combs_raw},
        {"bob count", table.bob_count != scalar.bob_count && table.bob_count != below.bob_count},
        {"bob count without the image",
         table.bob_count_only != scalar.bob_count_only && table.bob_count_only != below.bob_count_only},
        {"judgement display",
         table.render_display != scalar.render_display && table.render_display != below.render_display},
    };
    for (const CombKernel& kernel : comb_kernels) {
        log.Expect(kernel.own, std::string(kernel.name) + " is the level's own kernel");
    }
    for (const Slot& slot : kSlots) {
        log.Expect(At(table, slot) != At(scalar, slot) && At(table, slot) != At(below, slot),
                   SlotName(slot) + " is the level's own kernel");
        // Count and pass is looked up by window and gate without a row mode, so the adjacent slots
        // alone cover its entries.
        if (slot.rows == medianfilter::kAdjacentRows) {
            const auto fused = table.count_and_pass[slot.window][slot.gate];
            // An empty entry is reported here, before CheckCountAndPass calls through it.
            log.Expect(fused != nullptr && fused != below.count_and_pass[slot.window][slot.gate],
                       SlotName(slot) + " has the level's own count and pass");
        }
        const auto with_bob = table.bob_and_pass[slot.window][slot.rows][slot.gate];
        log.Expect(with_bob != nullptr && with_bob != below.bob_and_pass[slot.window][slot.rows][slot.gate],
                   SlotName(slot) + " has the level's own bob count and pass");
    }
}

// Widths through every tail of both vector widths, heights around the
// smallest frames that can change, thresholds at the edges of the lanes.
void CheckFrames(CpuLevel level, CheckLog& log) {
    const KernelTable table = medianfilter::SelectKernels(level);
    const KernelTable scalar = medianfilter::ScalarKernels();
    // 14 widths, 7 heights and 7 threshold pairs make 686 cases per slot.
    const int32_t widths[] = {1, 2, 3, 9, 10, 11, 17, 18, 19, 25, 34, 35, 50, 70};
    const int32_t heights[] = {1, 4, 5, 8, 9, 10, 23};
    // 32767 is the highest signed 16-bit value and 65535 the largest distance between two of them;
    // one step above each, a threshold that were cut to 16 bits would change its meaning.
    const Thresholds thresholds[] = {{400, 120}, {0, 0},         {-1, -1},        {INT32_MIN, INT32_MIN},
                                     {32767, 65535}, {32768, 65536}, {INT32_MAX, INT32_MAX}};
    uint32_t seed = 1;
    for (const Slot& slot : kSlots) {
        std::string first_difference;
        int32_t cases = 0;
        for (int32_t width : widths) {
            for (int32_t height : heights) {
                // The remainder gives strides with 0, 1 or 2 padding pixels: width 9 keeps stride
                // 9, 10 gets 11 and 11 gets 13.
                const FrameGeometry geometry{width, height, width + (width % 3)};
                // Raising the seed here gives each size new content, while the thresholds of one
                // size share their frames. Even widths get noise, odd ones the ramp.
                const PaintedFrames frames(geometry, width % 2 == 0, ++seed);
                const bool gated = slot.gate == medianfilter::kWithGate;
                for (const Thresholds& threshold : thresholds) {
                    ++cases;
                    const PassResult expected = RunKernel(At(scalar, slot), geometry, frames.source, frames.Prev(gated),
                                                          frames.Next(gated), threshold);
                    const PassResult actual = RunKernel(At(table, slot), geometry, frames.source, frames.Prev(gated),
                                                        frames.Next(gated), threshold);
                    // Just the first difference is kept, but the loops go on, so the logged number
                    // of cases is the same for a failing slot.
                    if (first_difference.empty() &&
                        (expected.target != actual.target || expected.replaced != actual.replaced)) {
                        first_difference = std::to_string(width) + "x" + std::to_string(height) + " thresholds " +
                                           std::to_string(threshold.median) + "/" +
                                           std::to_string(threshold.temporal);
                    }
                }
            }
        }
        log.Expect(first_difference.empty(), SlotName(slot) + ": " + std::to_string(cases) +
                                                 " frames as the scalar kernel" +
                                                 (first_difference.empty() ? "" : ", first apart: " + first_difference));
    }
}

// expected_count comes from the reference count on the same frame; result is what the fused kernel
// reported, and pass holds the target it left.
struct CountAndPassCheck {
    int32_t expected_count;
    medianfilter::CountAndPassResult result;
    PassResult pass;
};

CountAndPassCheck RunCountAndPass(medianfilter::CountAndPassKernel kernel, const FrameGeometry& geometry,
                                  const GuardedImage& source, const GuardedImage* prev, const GuardedImage* next,
                                  const Thresholds& thresholds, int32_t comb_level, int32_t limit) {
    const PassSetup setup(geometry, source, prev, next, thresholds);
    // The reference count is given the same work buffers before the fused kernel runs, so the
    // kernel may not rely on finding them fresh.
    const int32_t expected_count = medianfilter::CountCombs(
        medianfilter::CombCountJob{source.data(), geometry, comb_level, setup.job().buffers, nullptr});
    const medianfilter::CountAndPassResult result =
        kernel(medianfilter::CountAndPassJob{setup.job(), comb_level, limit});
    return CountAndPassCheck{expected_count, result, PassResult{setup.TargetSlots(), result.replaced}};
}

// The fused count and first pass against the reference count and the
// scalar pass: the count always, the pass whenever it was completed, which
// it must be within the limit.
void CheckCountAndPass(CpuLevel level, CheckLog& log) {
    const KernelTable table = medianfilter::SelectKernels(level);
    const KernelTable scalar = medianfilter::ScalarKernels();
    const int32_t widths[] = {9, 10, 17, 18, 19, 34, 35, 70, 203};
    const int32_t heights[] = {6, 7, 8, 23, 61};
    const int32_t levels[] = {750, 0, -1, INT32_MIN, 32768};
    const Thresholds thresholds[] = {{400, 120}, {0, 0}, {INT32_MAX, INT32_MIN}};
    uint32_t seed = 500;
    for (const Slot& slot : kSlots) {
        if (slot.rows != medianfilter::kAdjacentRows) {
            continue;
        }
        const bool gated = slot.gate == medianfilter::kWithGate;
        std::string first_difference;
        int32_t cases = 0;
        for (int32_t width : widths) {
            for (int32_t height : heights) {
                const FrameGeometry geometry{width, height, width + (height % 3)};
                const PaintedFrames frames(geometry, width % 2 == 1, ++seed);
                for (const Thresholds& threshold : thresholds) {
                    const int32_t comb_level = levels[static_cast<std::size_t>(seed + cases) % 5];
                    // Taken once for the three limits, as the scalar pass depends on neither the
                    // limit nor the comb level.
                    const PassResult expected = RunKernel(At(scalar, slot), geometry, frames.source, frames.Prev(gated),
                                                          frames.Next(gated), threshold);
                    // INT32_MAX makes the pass due at any count, 0 just when nothing is combed,
                    // and -1 for no count of 0 or more.
                    for (int32_t limit : {INT32_MAX, 0, -1}) {
                        // 9 widths, 5 heights, 3 threshold pairs and 3 limits make 405 cases per
                        // slot.
                        ++cases;
                        const CountAndPassCheck actual =
                            RunCountAndPass(table.count_and_pass[slot.window][slot.gate], geometry, frames.source,
                                            frames.Prev(gated), frames.Next(gated), threshold, comb_level,
                                            limit);
                        const bool count_right = actual.result.comb_count == actual.expected_count;
                        const bool pass_due = actual.expected_count <= limit;
                        // A pass that was not completed leaves its target unchecked, as it may be
                        // partly written. One that was completed has to match even when the count
                        // is over the limit and it was not due.
                        const bool pass_right = !actual.result.pass_completed ||
                                                (actual.pass.target == expected.target &&
                                                 actual.pass.replaced == expected.replaced);
                        // With a count of 7 and limit 0 the kernel may give the pass up, and the
                        // case holds if the count is right; with limit INT32_MAX the same frame
                        // must come back completed.
                        if (first_difference.empty() &&
                            (!count_right || !pass_right || (pass_due && !actual.result.pass_completed))) {
                            first_difference = std::to_string(width) + "x" + std::to_string(height) +
                                               " comb level " + std::to_string(comb_level) + " limit " +
                                               std::to_string(limit) + (count_right ? ": the pass" : ": the count");
                        }
                    }
                }
            }
        }
        const std::string apart = first_difference.empty() ? "" : ", first apart: " + first_difference;
        log.Expect(first_difference.empty(),
                   SlotName(slot) + " count and pass: " + std::to_string(cases) + " frames as the reference" + apart);
    }
}

struct BobAndPassCheck {
    int32_t expected_count;
    medianfilter::BobAndPassResult result;
    PassResult pass;
};

// The reference's count builds the bob image in full and counts it.
BobAndPassCheck RunBobAndPass(medianfilter::BobAndPassKernel kernel, const FrameGeometry& geometry,
                              const GuardedImage& source, const GuardedImage* prev, const GuardedImage* next,
                              const Thresholds& thresholds, int32_t comb_level, int32_t limit) {
    const PassSetup setup(geometry, source, prev, next, thresholds);
    // Holds the reference's bob image; the fused kernel gets no such image in its job and returns
    // just the number and the pass.
    GuardedImage bob(geometry);
    const int32_t expected_count = medianfilter::ScalarKernels().bob_count(
        medianfilter::BobCountJob{source.data(), bob.data(), geometry, comb_level, setup.job().buffers});
    const medianfilter::BobAndPassResult result = kernel(medianfilter::BobAndPassJob{setup.job(), comb_level, limit});
    return BobAndPassCheck{expected_count, result, PassResult{setup.TargetSlots(), result.replaced}};
}

// The fused bob count and pass against the reference bob count and the
// scalar pass: the count always, the pass whenever it was completed, which
// it must be within the limit, and always in progressive mode. Odd and even
// heights, so that the bob image's last row is interpolated or copied.
void CheckBobAndPass(CpuLevel level, CheckLog& log) {
    const KernelTable table = medianfilter::SelectKernels(level);
    const KernelTable scalar = medianfilter::ScalarKernels();
    const int32_t widths[] = {9, 10, 17, 18, 19, 34, 35, 70, 203};
    const int32_t heights[] = {4, 5, 6, 7, 8, 23, 61, 62};
    const int32_t levels[] = {750, 1, 0, -1, INT32_MIN, 32768};
    const Thresholds thresholds[] = {{400, 120}, {0, 0}, {INT32_MAX, INT32_MIN}};
    uint32_t seed = 700;
    for (const Slot& slot : kSlots) {
        const bool progressive = slot.rows == medianfilter::kAdjacentRows;
        const bool gated = slot.gate == medianfilter::kWithGate;
        std::string first_difference;
        int32_t cases = 0;
        for (int32_t width : widths) {
            for (int32_t height : heights) {
                const FrameGeometry geometry{width, height, width + (height % 3)};
                const PaintedFrames frames(geometry, width % 2 == 1, ++seed);
                for (const Thresholds& threshold : thresholds) {
                    // seed rises by 1 per size and cases by 3 per threshold pair, so the index
                    // moves on: the first size has 701 % 6 = 5, then 704 % 6 = 2, then 707 % 6 =
                    // 5, and the next size starts at 711 % 6 = 3. Three sizes in a row meet all
                    // six levels.
                    const int32_t comb_level = levels[static_cast<std::size_t>(seed + cases) % 6];
                    const PassResult expected = RunKernel(At(scalar, slot), geometry, frames.source, frames.Prev(gated),
                                                          frames.Next(gated), threshold);
                    for (int32_t limit : {INT32_MAX, 0, -1}) {
                        ++cases;
                        const BobAndPassCheck actual =
                            RunBobAndPass(table.bob_and_pass[slot.window][slot.rows][slot.gate], geometry, frames.source,
                                          frames.Prev(gated), frames.Next(gated), threshold, comb_level, limit);
                        const bool count_right = actual.result.bob_count == actual.expected_count;
                        // For adjacent rows even limit -1 leaves the pass due, whereas field rows
                        // owe it just while the count is within the limit.
                        const bool pass_due = progressive || actual.expected_count <= limit;
                        const bool pass_right = !actual.result.pass_completed ||
                                                (actual.pass.target == expected.target &&
                                                 actual.pass.replaced == expected.replaced);
                        if (first_difference.empty() &&
                            (!count_right || !pass_right || (pass_due && !actual.result.pass_completed))) {
                            first_difference = std::to_string(width) + "x" + std::to_string(height) +
                                               " comb level " + std::to_string(comb_level) + " limit " +
                                               std::to_string(limit) + (count_right ? ": the pass" : ": the count");
                        }
                    }
                }
            }
        }
        const std::string apart = first_difference.empty() ? "" : ", first apart: " + first_difference;
        log.Expect(first_difference.empty(), SlotName(slot) + " bob count and pass: " + std::to_string(cases) +
                                                 " frames as the reference" + apart);
    }
}

// The bob count that leaves the image unwritten against the scalar bob
// image and its raw count: the same number, the target as it was (a write
// shows in its marks), every read inside the frame (an inaccessible page
// follows it).
void CheckBobCountOnly(CpuLevel level, CheckLog& log) {
    const KernelTable table = medianfilter::SelectKernels(level);
    const KernelTable scalar = medianfilter::ScalarKernels();
    const int32_t widths[] = {1, 9, 16, 17, 31, 33, 70, 203};
    const int32_t heights[] = {1, 2, 3, 4, 7, 12, 23};
    const int32_t levels[] = {750, 1, 0, -1, INT32_MIN, 32768};
    uint32_t seed = 900;
    std::string first_difference;
    int32_t cases = 0;
    for (int32_t width : widths) {
        for (int32_t height : heights) {
            const FrameGeometry geometry{width, height, width + (height % 3)};
            const PaintedFrames frames(geometry, width % 2 == 1, ++seed);
            GuardedImage bob(geometry);
            GuardedImage untouched(geometry);
            // Marked once per size, not per level, so a stray write stays visible until the end of
            // that size.
            for (std::size_t i = 0; i < untouched.slots(); ++i) {
                untouched.data()[i] = kTargetMarker;
            }
            medianfilter::WorkBuffers buffers{};
            // One set of buffers serves both kernels at all six levels. Nothing between Ensure and
            // Release leaves the loop early; a new exit would have to release them too.
            medianfilter::Ensure(buffers, geometry);
            for (int32_t comb_level : levels) {
                ++cases;
                // The two counts get different images through the same job type: the scalar one
                // builds its image in bob, the tested one must leave untouched as it was.
                const int32_t expected = scalar.bob_count(
                    medianfilter::BobCountJob{frames.source.data(), bob.data(), geometry, comb_level, &buffers});
                const int32_t actual = table.bob_count_only(
                    medianfilter::BobCountJob{frames.source.data(), untouched.data(), geometry, comb_level, &buffers});
                // Compares padding slots as well, against a vector of marks of the same length.
                const bool target_kept = untouched.Slots() == std::vector<Pixel>(untouched.slots(), kTargetMarker);
                if (first_difference.empty() && (actual != expected || !target_kept)) {
                    first_difference = std::to_string(width) + "x" + std::to_string(height) + " comb level " +
                                       std::to_string(comb_level) + (target_kept ? ": the count" : ": the target");
                }
            }
            medianfilter::Release(buffers);
        }
    }
    // 8 widths, 7 heights and 6 levels make 336 cases.
    const std::string apart = first_difference.empty() ? "" : ", first apart: " + first_difference;
    log.Expect(first_difference.empty(),
               "bob count without the image: " + std::to_string(cases) + " frames as the reference" + apart);
}

// Every pattern of ties and order of a candidate's five lumas in the cross
// windows, in both row steps: the colours show which of equal lumas won.
void CheckCrossTies(CpuLevel level, CheckLog& log) {
    const KernelTable table = medianfilter::SelectKernels(level);
    const KernelTable scalar = medianfilter::ScalarKernels();
    const medianfilter::test_support::CrossLumaRange ranges[] = {{-7000, 1000}, {INT16_MIN, 1}, {-30000, 4000}};
    constexpr int32_t kCellsPerRow = 40;
    const Thresholds thresholds{medianfilter::test_support::kCrossTieThreshold, 0};
    for (const Slot& slot : kSlots) {
        if (slot.window != medianfilter::kCrossWindow || slot.gate != medianfilter::kNoGate) {
            continue;
        }
        const int32_t row_step = slot.rows == medianfilter::kFieldRows ? 2 : 1;
        const auto frame = medianfilter::test_support::LayOutCrossTies(row_step, kCellsPerRow);
        bool same = true;
        int64_t replaced = 0;
        for (const auto& range : ranges) {
            GuardedImage source(frame.geometry);
            medianfilter::test_support::PaintCrossTies(frame, row_step, range, source.data());
            const PassResult expected = RunKernel(At(scalar, slot), frame.geometry, source, nullptr, nullptr, thresholds);
            const PassResult actual = RunKernel(At(table, slot), frame.geometry, source, nullptr, nullptr, thresholds);
            same = same && expected.target == actual.target && expected.replaced == actual.replaced;
            replaced += expected.replaced;
        }
        log.Expect(same && replaced > 0, SlotName(slot) + ": every pattern of ties as the scalar kernel, " +
                                             std::to_string(frame.cells.size()) + " crosses in each of " +
                                             std::to_string(std::size(ranges)) + " luma ranges");
    }
}

}  // namespace

void RunKernelLevelChecks(CheckLog& log) {
    for (CpuLevel level : {CpuLevel::kSse2, CpuLevel::kAvx2}) {
        const std::string name = std::string("kernels at level ") + medianfilter::CpuLevelName(level);
        if (static_cast<int32_t>(medianfilter::DetectCpuLevel()) < static_cast<int32_t>(level)) {
            log.BeginCase(name + ": skipped, this processor lacks it");
            continue;
        }
        log.BeginCase(name);
        CheckOwnKernels(level, log);
        CheckFrames(level, log);
        CheckCrossTies(level, log);
        CheckCountAndPass(level, log);
        CheckBobAndPass(level, log);
        CheckBobCountOnly(level, log);
        CheckBandCounts(level, log);
    }
}

}  // namespace wintest
