#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filter/filter_state.h"
#include "filter/frame_sequence.h"
#include "filter/settings.h"
#include "filter/work_buffers.h"
#include "tests/filter/kernel_levels.h"
#include "tests/filter/pass_content.h"

namespace medianfilter::testing {
namespace {

// One position in a kernel table. The three values are used directly as array indices by KernelAt.
struct KernelSlot {
    MedianWindow window;
    PassRows rows;
    TemporalGate gate;
};

// Two windows, two row steps and two gate settings give 8 slots, listed with the gate changing
// fastest.
std::vector<KernelSlot> AllKernelSlots() {
    std::vector<KernelSlot> slots;
    for (MedianWindow window : {kCrossWindow, kSquareWindow}) {
        for (PassRows rows : {kAdjacentRows, kFieldRows}) {
            for (TemporalGate gate : {kNoGate, kWithGate}) {
                slots.push_back(KernelSlot{window, rows, gate});
            }
        }
    }
    return slots;
}

// Gives names such as "3x3 field gated" or "cross adjacent"; an ungated slot is marked by the
// absence of the last word.
std::string SlotName(const KernelSlot& slot) {
    return std::string(slot.window == kSquareWindow ? "3x3" : "cross") +
           (slot.rows == kFieldRows ? " field" : " adjacent") + (slot.gate == kWithGate ? " gated" : "");
}

// The index order is window, rows, gate and must follow the layout of median_pass; swapping two of
// them would still compile and quietly test another kernel.
MedianPassKernel KernelAt(const KernelTable& table, const KernelSlot& slot) {
    return table.median_pass[slot.window][slot.rows][slot.gate];
}

// The images of one differential case.
struct CaseImages {
    // `next` stays flush whatever the placement, so with an offset placement a gated kernel reads
    // its two neighbours at different alignments.
    CaseImages(const FrameGeometry& geometry, Content content, uint32_t seed, int32_t temporal_threshold,
               Placement placement)
        : source(geometry, placement), prev(geometry, placement), next(geometry, Placement::kFlush) {
        // The source has to be painted first, since both neighbours are derived from its pixels
        // and the temporal threshold. The seeds differ by one, so the neighbours aren't painted
        // from the same random sequence.
        Paint(source, content, seed);
        PaintNeighbour(prev, source, temporal_threshold, seed + 1);
        PaintNeighbour(next, source, temporal_threshold, seed + 2);
    }
    PlacedImage source;
    PlacedImage prev;
    PlacedImage next;
};

// `median` is the limit for the magnitude of a second difference, `temporal` the one for the luma
// distance to a neighbour frame. Both reach the kernels as plain int32 values.
struct Thresholds {
    int32_t median;
    int32_t temporal;
};

class KernelLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    // Runs before each test body. GTEST_SKIP returns from here and keeps the body from running, so
    // no kernel is called on a processor without its instructions, and table_ is filled whenever a
    // body does run.
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << SkipMessage(GetParam());
        }
        table_ = SelectKernels(GetParam());
    }

    // Runs one kernel slot at this level and as the reference and compares
    // every slot of the target and the count. Returns whether they agree.
    bool MatchesReference(const KernelSlot& slot, const CaseImages& images, const Thresholds& thresholds,
                          Placement target_placement, const std::string& what) {
        // Ungated slots get null neighbours, so a kernel that looked at them without a gate would
        // not go unnoticed.
        const bool gated = slot.gate == kWithGate;
        const PlacedImage* prev = gated ? &images.prev : nullptr;
        const PlacedImage* next = gated ? &images.next : nullptr;
        // Reference and tested kernel get identical inputs and the same target placement; the
        // outcome carries the target image and the number of replaced pixels.
        const PassOutcome expected = RunMedianKernel(KernelAt(reference_, slot), images.source, prev, next,
                                                     thresholds.median, thresholds.temporal, target_placement);
        const PassOutcome actual = RunMedianKernel(KernelAt(table_, slot), images.source, prev, next,
                                                   thresholds.median, thresholds.temporal, target_placement);
        const std::string difference = FirstDifference(expected.target, actual.target, images.source.geometry());
        // Both halves must agree. A kernel with the right pixels and a wrong count still fails,
        // and is then reported as "same pixels" with the two counts.
        if (difference.empty() && expected.replaced == actual.replaced) {
            return true;
        }
        // ADD_FAILURE records the mismatch without leaving the test, so the caller decides from
        // the returned false whether to go on.
        ADD_FAILURE() << CpuLevelName(GetParam()) << " " << SlotName(slot) << ", " << what << ", thresholds "
                      << thresholds.median << "/" << thresholds.temporal << ": "
                      << (difference.empty() ? "same pixels" : "first difference at " + difference) << ", replaced "
                      << actual.replaced << " instead of " << expected.replaced;
        return false;
    }

    // Limit for the loops below. Their `++failures` stands behind `&&` and so counts mismatches
    // only; the fifth one ends the test, which keeps a broken kernel from printing thousands of
    // messages.
    static constexpr int32_t kMaxReportedFailures = 5;

    // The reference needs no processor check and is ready at construction, while table_ stays
    // zeroed until SetUp has accepted the level.
    KernelTable reference_ = ScalarKernels();
    KernelTable table_{};
};

// Guards the comparisons in the other tests: a slot that pointed at the scalar kernel would match
// the reference trivially and prove nothing about the vector code.
TEST_P(KernelLevel, TableHasItsOwnMedianKernelsAtThatLevel) {
    EXPECT_EQ(table_.level, GetParam());
    // Relies on the levels being numbered without gaps, with another level directly below each
    // tested one.
    const KernelTable below = SelectKernels(static_cast<CpuLevel>(static_cast<int32_t>(GetParam()) - 1));
    std::vector<MedianPassKernel> seen;
    for (const KernelSlot& slot : AllKernelSlots()) {
        const MedianPassKernel kernel = KernelAt(table_, slot);
        EXPECT_NE(kernel, KernelAt(reference_, slot)) << SlotName(slot) << " fell back to the scalar kernel";
        EXPECT_NE(kernel, KernelAt(below, slot)) << SlotName(slot) << " is the kernel of the level below";
        // Compares with all earlier slots, so the 8 kernels are checked in 28 pairs. Two slots
        // with one kernel would mean that a window, row step or gate choice is ignored.
        for (MedianPassKernel other : seen) {
            EXPECT_NE(kernel, other) << SlotName(slot) << " shares its kernel with another slot";
        }
        seen.push_back(kernel);
    }
}

// Every width up to 70 (every tail length of both vector widths), heights
// around the smallest frames that can change in either row step, strides
// with and without padding, images flush with unreadable memory or off the
// alignment.
TEST_P(KernelLevel, EveryGeometryMatchesTheReference) {
    constexpr int32_t kMaxWidth = 70;
    const std::array<int32_t, 12> heights = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 20};
    const std::array<int32_t, 2> paddings = {0, 3};
    // Thresholds of zero let the most pixels through, 400/120 are the default values, and 41/7 are
    // odd numbers in between.
    const std::array<Thresholds, 3> thresholds = {{{0, 0}, {400, 120}, {41, 7}}};
    int32_t failures = 0;
    uint32_t seed = 1;
    for (int32_t width = 1; width <= kMaxWidth; ++width) {
        for (int32_t height : heights) {
            for (int32_t padding : paddings) {
                const FrameGeometry geometry{width, height, width + padding};
                // The height enters the source placement but not the target placement. Going from
                // height 1 to 2 therefore moves the source to the next placement while the target
                // stays, and the sweep meets different pairings of the two.
                const Placement placement = kPlacements[(width + height + padding) % kPlacements.size()];
                const Placement target_placement = kPlacements[(width + padding) % kPlacements.size()];
                const Content content = width % 2 == 0 ? Content::kNoise : Content::kImpulses;
                for (const Thresholds& threshold : thresholds) {
                    // Painted anew for each threshold pair, because the neighbours depend on the
                    // temporal threshold. The sweep makes 70 * 12 * 2 * 3 = 5040 sets of images,
                    // each run through 8 slots.
                    const CaseImages images(geometry, content, ++seed, threshold.temporal, placement);
                    const std::string what = std::to_string(width) + "x" + std::to_string(height) + " stride " +
                                             std::to_string(geometry.stride) + " " + ContentName(content);
                    for (const KernelSlot& slot : AllKernelSlots()) {
                        if (!MatchesReference(slot, images, threshold, target_placement, what) &&
                            ++failures >= kMaxReportedFailures) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// The thresholds come unchecked from the host: every int32 must give the
// reference's answer, around the edges of the 16-bit magnitude and the
// 17-bit luma distance included.
TEST_P(KernelLevel, ThresholdExtremesMatchTheReference) {
    // 32768 is the magnitude of -32768, which no int16 can hold, and 65535 is the largest distance
    // between two int16 lumas (-32768 and 32767). The values beside them show whether a threshold
    // is narrowed or clamped wrongly.
    const std::array<int32_t, 11> extremes = {INT32_MIN, -1, 0, 1, 2, 32767, 32768, 65535, 65536, 65537, INT32_MAX};
    const std::array<FrameGeometry, 2> geometries = {{{37, 14, 41}, {70, 11, 70}}};
    int32_t failures = 0;
    uint32_t seed = 1000;
    for (const FrameGeometry& geometry : geometries) {
        for (Content content : kContents) {
            for (int32_t median : extremes) {
                // All 121 pairs are run, since a clamp on one threshold could disturb the handling
                // of the other.
                for (int32_t temporal : extremes) {
                    const Thresholds threshold{median, temporal};
                    const CaseImages images(geometry, content, ++seed, temporal, Placement::kFlush);
                    const std::string what = std::to_string(geometry.width) + "x" + std::to_string(geometry.height) +
                                             " " + ContentName(content);
                    for (const KernelSlot& slot : AllKernelSlots()) {
                        // The images are flush and the target is offset, so input and output never
                        // share a placement here.
                        if (!MatchesReference(slot, images, threshold, Placement::kOffset2, what) &&
                            ++failures >= kMaxReportedFailures) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// Magnitudes right at the vector form's limits: second differences of
// -32768, 32767 and 32768 - 65536 around thresholds just below and at them.
TEST_P(KernelLevel, MagnitudeEdgesMatchTheReference) {
    const FrameGeometry geometry{40, 12, 40};
    // Lumas whose second differences wrap to the ends of the 16-bit range.
    const std::array<std::array<int16_t, 3>, 4> columns = {{
        {0, -16384, 0},       // -32768
        {0, 16383, -1},       // 32767
        {-32768, 0, -32768},  // 65536 -> 0
        {32767, -32768, 32767},
    }};
    int32_t failures = 0;
    for (const auto& column : columns) {
        // The neighbours are painted from the flat picture, before the source gets its columns
        // below. That does no harm: with a temporal threshold of 0 no distance is below it, so the
        // gate stops nothing.
        CaseImages images(geometry, Content::kFlat, 7, 0, Placement::kFlush);
        for (int32_t y = 0; y < geometry.height; ++y) {
            for (int32_t x = 0; x < geometry.width; ++x) {
                // The three lumas repeat down each column, and neighbouring columns are shifted by
                // a row. The second difference is twice the middle minus the two others: 2 * 16383
                // - 0 - (-1) = 32767. In field rows the pixels two above and two below are again
                // the two other lumas of the pattern, so the same magnitudes appear there.
                images.source.at(x, y).y = column[static_cast<size_t>((y + x % 3) % 3)];
                // As y stays below 31, x * 31 + y is different for each pixel, and a wrong choice
                // among equal lumas shows in the colour.
                images.source.at(x, y).cb = static_cast<int16_t>(x * 31 + y);
            }
        }
        for (int32_t median : {32766, 32767, 32768, 0, -1}) {
            for (const KernelSlot& slot : AllKernelSlots()) {
                if (!MatchesReference(slot, images, Thresholds{median, 0}, Placement::kFlush, "wrapping column") &&
                    ++failures >= kMaxReportedFailures) {
                    return;
                }
            }
        }
    }
}

// Rows in which every inner pixel is a candidate: the most a row's list of
// candidates ever holds, at widths up to 70 and around the scratch pitch.
TEST_P(KernelLevel, RowsOfCandidatesOnlyMatchTheReference) {
    // The border columns can't change, so a row of width w has at most w - 2 candidates: 94 at
    // width 96.
    std::vector<int32_t> widths;
    for (int32_t width = 1; width <= 70; ++width) {
        widths.push_back(width);
    }
    for (int32_t width : {94, 95, 96, 97, 98}) {
        widths.push_back(width);
    }
    int32_t failures = 0;
    uint32_t seed = 3000;
    for (int32_t width : widths) {
        for (int32_t height : {9, 12}) {
            const FrameGeometry geometry{width, height, width};
            for (const Thresholds& threshold : {Thresholds{0, 0}, Thresholds{400, 120}}) {
                const CaseImages images(geometry, Content::kCombed, ++seed, threshold.temporal, Placement::kFlush);
                const std::string what = std::to_string(width) + "x" + std::to_string(height) + " combed";
                for (const KernelSlot& slot : AllKernelSlots()) {
                    if (!MatchesReference(slot, images, threshold, Placement::kFlush, what) &&
                        ++failures >= kMaxReportedFailures) {
                        return;
                    }
                }
            }
        }
    }
}

// Rows of impulses on a ramp, three rows apart and all of one sign, so that
// only the impulses themselves pass the alternation test: each row has them
// at one column and a few after it (alone, next to each other, three within
// a block of the narrowest level, a block of the widest apart), for every
// column of every width up to three of the widest blocks with each tail.
// The lanes of a block map to their columns in a permuted order, and the
// last block overlaps the one before it: each column must come out as the
// reference makes it, whichever lane and block hold it.
TEST_P(KernelLevel, ImpulsesInEachLaneMatchTheReference) {
    constexpr int32_t kWidestLanes = 16;
    constexpr int32_t kRowsApart = 3;
    constexpr int32_t kImpulseHeight = 3000;
    const std::array<std::vector<int32_t>, 4> patterns = {{{0}, {0, 1}, {0, 3, 6}, {0, kWidestLanes}}};
    const KernelSlot plain{kCrossWindow, kAdjacentRows, kNoGate};
    int32_t failures = 0;
    uint32_t seed = 7000;
    for (int32_t width = 3; width <= 3 * kWidestLanes + 2; ++width) {
        const int32_t impulse_rows = width * static_cast<int32_t>(patterns.size());
        const FrameGeometry geometry{width, kRowsApart * impulse_rows + 2, width + 1};
        const Placement placement = kPlacements[static_cast<size_t>(width) % kPlacements.size()];
        const int32_t sign = width % 2 == 0 ? 1 : -1;
        for (const Thresholds& threshold : {Thresholds{400, 120}, Thresholds{0, 0}}) {
            CaseImages images(geometry, Content::kFlat, ++seed, threshold.temporal, placement);
            for (int32_t y = 0; y < geometry.height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    images.source.at(x, y).y = static_cast<int16_t>(1000 + 13 * x + 7 * y);
                }
            }
            int64_t inner_impulses = 0;
            for (int32_t row = 0; row < impulse_rows; ++row) {
                const int32_t first = row / static_cast<int32_t>(patterns.size());
                for (int32_t offset : patterns[static_cast<size_t>(row) % patterns.size()]) {
                    const int32_t x = first + offset;
                    if (x < width) {
                        Pixel& pixel = images.source.at(x, kRowsApart * row + 2);
                        pixel.y = static_cast<int16_t>(pixel.y + sign * kImpulseHeight);
                        inner_impulses += x > 0 && x < width - 1 ? 1 : 0;
                    }
                }
            }
            PaintNeighbour(images.prev, images.source, threshold.temporal, seed + 1);
            PaintNeighbour(images.next, images.source, threshold.temporal, seed + 2);
            // The fixture holds what it means to: every inner impulse, and
            // nothing else, is replaced.
            ASSERT_EQ(RunMedianKernel(KernelAt(reference_, plain), images.source, nullptr, nullptr, threshold.median,
                                      threshold.temporal, Placement::kFlush)
                          .replaced,
                      inner_impulses)
                << width << " wide";
            const std::string what = std::to_string(width) + " wide, impulses in each lane";
            for (const KernelSlot& slot : AllKernelSlots()) {
                if (!MatchesReference(slot, images, threshold, Placement::kFlush, what) &&
                    ++failures >= kMaxReportedFailures) {
                    return;
                }
            }
        }
    }
}

// A large frame with the vector paths doing most of the work, many seeds.
TEST_P(KernelLevel, LargerFramesMatchTheReference) {
    const FrameGeometry geometry{173, 61, 180};
    int32_t failures = 0;
    uint32_t seed = 5000;
    for (Content content : kContents) {
        // A temporal threshold of 1 stops only pixels whose luma is identical in a neighbour
        // frame, and 2000 leaves far fewer candidates than 400 or 0.
        for (const Thresholds& threshold : {Thresholds{400, 120}, Thresholds{0, 0}, Thresholds{2000, 1}}) {
            const CaseImages images(geometry, content, ++seed, threshold.temporal, Placement::kOffset4);
            for (const KernelSlot& slot : AllKernelSlots()) {
                if (!MatchesReference(slot, images, threshold, Placement::kFlush, ContentName(content)) &&
                    ++failures >= kMaxReportedFailures) {
                    return;
                }
            }
        }
    }
}

// Scratch rows narrower than the frame (buffers grown for a smaller one):
// the row-wise form must not run past them, and the frame still comes out
// as the reference makes it.
TEST_P(KernelLevel, ScratchNarrowerThanTheFrameGivesTheReference) {
    // Buffers are sized for 20 columns while the kernels get a frame of 70.
    const FrameGeometry frame{70, 12, 72};
    const FrameGeometry narrower{20, 12, 20};
    constexpr Thresholds kThresholds{40, 12};
    const CaseImages images(frame, Content::kImpulses, 77, kThresholds.temporal, Placement::kFlush);
    WorkBuffers buffers{};
    ASSERT_TRUE(Ensure(buffers, narrower));
    // Precondition of the whole test: with a pitch of 70 or more the kernels would simply have
    // enough scratch.
    ASSERT_LT(buffers.row_scratch_pitch, frame.width);
    for (const KernelSlot& slot : AllKernelSlots()) {
        const bool gated = slot.gate == kWithGate;
        std::vector<std::vector<Pixel>> targets;
        std::vector<int64_t> counts;
        // The reference runs first, so index 0 below is the expected result and index 1 the tested
        // one. Each gets a fresh target, whose contents are copied out before it goes out of
        // scope.
        for (const KernelTable* table : {&reference_, &table_}) {
            PlacedImage target(frame, Placement::kFlush);
            // Built here rather than through RunMedianKernel, which has no parameter for the
            // buffers.
            const MedianPassJob job{images.source.data(), target.data(),  gated ? images.prev.data() : nullptr,
                                    gated ? images.next.data() : nullptr, frame, kThresholds.median, kThresholds.temporal, &buffers};
            counts.push_back(KernelAt(*table, slot)(job));
            targets.push_back(target.Contents());
        }
        EXPECT_EQ(FirstDifference(targets[0], targets[1], frame), "") << SlotName(slot);
        EXPECT_EQ(counts[0], counts[1]) << SlotName(slot);
        // Without replaced pixels two kernels that merely copy the frame would agree, and the
        // comparison would be empty.
        EXPECT_GT(counts[0], 0) << SlotName(slot) << ": the frame should have impulses to replace";
    }
    // Comes after the last slot, since each job points at these buffers.
    Release(buffers);
}

// Levels the processor lacks are still listed; SetUp reports them as skipped.
INSTANTIATE_TEST_SUITE_P(Levels, KernelLevel, ::testing::ValuesIn(kVectorLevels),
                         [](const ::testing::TestParamInfo<CpuLevel>& info) { return LevelTestName(info.param); });

}  // namespace
}  // namespace medianfilter::testing
