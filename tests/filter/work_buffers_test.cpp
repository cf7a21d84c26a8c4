// The work buffers grow once per new largest frame, never shrink, keep the
// alignment the fast paths assume, and a frame they cannot be grown for
// passes through untouched while the next one tries again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/frame_sequence.h"
#include "filter/work_buffers.h"
#include "tests/filter/large_frames.h"
#include "tests/filter/scalar_steps.h"
#include "tests/filter/woven_frames.h"
#include "tests/support/test_allocator.h"

namespace medianfilter::testing {
namespace {

using test_support::TestAllocator;

// Takes the address as an integer and tests its remainder. A null pointer would commonly pass as
// well, so this check is paired with one that the allocator covers the range.
bool Aligned(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer) % kBufferAlignment == 0;
}

// Every buffer lies inside a block of its own allocator and reaches as far
// as the geometry needs; every one starts aligned.
void ExpectServesWithinBlocks(const WorkBuffers& buffers, const TestAllocator& allocator,
                              const FrameGeometry& geometry, CombMapNeed need) {
    // A fatal assertion here leaves this helper but not the test that called it; it keeps the size
    // checks below from running on buffers that cannot serve the geometry.
    ASSERT_TRUE(Serves(buffers, geometry, need));
    // Capacities count int16_t elements while the allocator is asked about bytes, hence the
    // factor. Each of the three column buffers must reach over the full row capacity, not just the
    // rows of this geometry.
    const std::size_t rows = static_cast<std::size_t>(buffers.row_capacity) * sizeof(int16_t);
    for (const int16_t* column : {buffers.column_diff, buffers.line_buffer_a, buffers.line_buffer_b}) {
        EXPECT_TRUE(Aligned(column));
        EXPECT_TRUE(allocator.Covers(column, rows));
    }
    EXPECT_TRUE(Aligned(buffers.row_scratch));
    // The pitch is in elements too. Its size in bytes has to be a multiple of the alignment, or
    // the first scratch row would start aligned and the later ones would not.
    EXPECT_EQ(buffers.row_scratch_pitch * static_cast<int64_t>(sizeof(int16_t)) % kBufferAlignment, 0);
    EXPECT_GE(buffers.row_scratch_pitch, geometry.width);
    EXPECT_TRUE(allocator.Covers(buffers.row_scratch, static_cast<std::size_t>(buffers.row_scratch_pitch) *
                                                          kScratchRows * sizeof(int16_t)));
    // A geometry that does not need the map may find it null or too small, so its pointer and size
    // are checked only on request.
    if (need == CombMapNeed::kNeeded) {
        EXPECT_TRUE(Aligned(buffers.comb_map));
        EXPECT_GE(buffers.comb_map_slots, CombMapSlots(geometry));
        EXPECT_TRUE(allocator.Covers(buffers.comb_map, static_cast<std::size_t>(buffers.comb_map_slots) * sizeof(Pixel)));
    }
}

// One call of Ensure in a fixed sequence. The count of new allocations holds only after the steps
// before it, so inserting or reordering steps changes the expected numbers.
struct GrowthStep {
    const char* what;
    FrameGeometry geometry;
    CombMapNeed need;
    int64_t new_allocations;
};

// Each buffer grows by its own dimension: rows for the columns, width for the row scratch, slots
// for the map. By stride times rows the map steps ask for 20030, 10000 and 39000 slots, so they
// grow, hold and grow. The 2000x600 step allocates nothing although no earlier frame had both
// sizes, because its width and its rows were each reached before.
TEST(WorkBuffers, GrowOncePerNewLargestSizeAndNeverForSmallerFrames) {
    const std::vector<GrowthStep> steps = {
        {"first frame: columns and row scratch", {64, 32, 64}, CombMapNeed::kNotNeeded, 2},
        {"the same frame again", {64, 32, 64}, CombMapNeed::kNotNeeded, 0},
        {"a smaller frame", {31, 15, 40}, CombMapNeed::kNotNeeded, 0},
        {"more rows", {64, 600, 64}, CombMapNeed::kNotNeeded, 1},
        {"a wider frame", {2000, 10, 2000}, CombMapNeed::kNotNeeded, 1},
        {"the comb map for the first time", {2000, 10, 2003}, CombMapNeed::kNeeded, 1},
        {"a map of fewer slots", {100, 100, 100}, CombMapNeed::kNeeded, 0},
        {"a map of more slots", {64, 600, 65}, CombMapNeed::kNeeded, 1},
        {"no map needed, any size held", {2000, 600, 2000}, CombMapNeed::kNotNeeded, 0},
        {"no pixels", {0, 0, 0}, CombMapNeed::kNeeded, 0},
        {"rows overlapping", {5000, 5000, 10}, CombMapNeed::kNeeded, 0},
    };
    TestAllocator allocator;
    WorkBuffers buffers{};
    buffers.allocator = allocator.Hook();
    for (const GrowthStep& step : steps) {
        SCOPED_TRACE(step.what);
        const int64_t before = allocator.allocations();
        ASSERT_TRUE(Ensure(buffers, step.geometry, step.need));
        EXPECT_EQ(allocator.allocations() - before, step.new_allocations);
        // The buffers keep a running total of their own, which has to agree with what the
        // allocator saw after each step.
        EXPECT_EQ(buffers.allocations, allocator.allocations());
        // Three blocks are the column buffers together, the row scratch and the comb map; a fourth
        // would mean that a replaced block was kept.
        EXPECT_LE(allocator.live_blocks(), 3u) << "a grown buffer gives its old block back";
        // The last two steps describe no usable frame: Ensure accepts them without allocating, and
        // there is no geometry to check the buffers against.
        if (step.geometry.width > 0 && step.geometry.stride >= step.geometry.width) {
            ExpectServesWithinBlocks(buffers, allocator, step.geometry, step.need);
        }
    }
    Release(buffers);
    EXPECT_EQ(allocator.live_blocks(), 0u);
    // After the release even a single pixel must be refused, so no stale capacity may survive the
    // freed blocks.
    EXPECT_FALSE(Serves(buffers, FrameGeometry{1, 1, 1}, CombMapNeed::kNotNeeded));
}

// Growth has to obtain the new block before it gives up the old one; otherwise a failed allocation
// would leave the buffers unable to serve the frame they served before.
TEST(WorkBuffers, FailedGrowthKeepsWhatWasHeldAndALaterCallSucceeds) {
    TestAllocator allocator;
    WorkBuffers buffers{};
    buffers.allocator = allocator.Hook();
    const FrameGeometry held{64, 32, 64};
    ASSERT_TRUE(Ensure(buffers, held, CombMapNeed::kNeeded));
    // Copies the pointers and capacities for comparison, not the memory behind them. Only the
    // original is released at the end.
    const WorkBuffers before = buffers;

    allocator.fail_all = true;
    for (const FrameGeometry larger : {FrameGeometry{64, 33, 64}, FrameGeometry{65, 32, 65}, FrameGeometry{64, 32, 70}}) {
        // The map is asked for where the stride passes 64. The 33-row frame therefore has to fail
        // on rows alone, while strides 65 and 70 call for a larger map as well.
        const CombMapNeed need = larger.stride > held.stride ? CombMapNeed::kNeeded : CombMapNeed::kNotNeeded;
        EXPECT_FALSE(Ensure(buffers, larger, need));
        EXPECT_EQ(buffers.column_diff, before.column_diff);
        EXPECT_EQ(buffers.row_scratch, before.row_scratch);
        EXPECT_EQ(buffers.comb_map, before.comb_map);
        EXPECT_EQ(buffers.row_capacity, before.row_capacity);
        EXPECT_TRUE(Serves(buffers, held, CombMapNeed::kNeeded));
    }
    // Allocations still fail at this point, so success proves that a smaller frame is served
    // without asking the allocator.
    EXPECT_TRUE(Ensure(buffers, FrameGeometry{32, 16, 32}, CombMapNeed::kNeeded)) << "what is held needs no memory";

    allocator.fail_all = false;
    // One row more and a wider stride than the held frame, so the column buffers and the map both
    // have to grow after the failures.
    EXPECT_TRUE(Ensure(buffers, FrameGeometry{64, 33, 70}, CombMapNeed::kNeeded));
    ExpectServesWithinBlocks(buffers, allocator, FrameGeometry{64, 33, 70}, CombMapNeed::kNeeded);
    Release(buffers);
}

// Services of a clip of one frame that count their calls.
class CountingServices final : public FrameServices {
public:
    // The answer is fixed for the life of the object. Zero lets the judgement display appear,
    // kWritingOutput suppresses it.
    explicit CountingServices(int32_t writing_output_answer) : answer_(writing_output_answer) {}
    // The comma expression counts the call and then yields null, so the filter gets no
    // neighbouring frame.
    const Pixel* GetFrameImage(int32_t) override { return ++calls, nullptr; }
    int32_t IsWritingOutput() override { return ++calls, answer_; }
    int32_t calls = 0;

private:
    int32_t answer_;
};

// Frames of changing sizes through one set of buffers, the display on so
// that the comb map serves each: every frame comes out as on buffers of its
// own, whatever a larger frame left in them, and only a frame larger than
// all before it allocates.
TEST(WorkBuffers, FramesOfChangingSizesShareTheBuffersWithoutLeftovers) {
    struct SizedFrame {
        FrameGeometry geometry;
        bool grows;
    };
    // Growth follows the largest value seen in each dimension. The 120x700 frame is narrower than
    // the first but has more rows, and the 400x20 frame has few rows but a new largest width. The
    // frames in between fit into what is held and must not allocate.
    const std::vector<SizedFrame> frames = {
        {{300, 200, 310}, true}, {{64, 40, 67}, false}, {{299, 199, 299}, false},
        {{120, 700, 121}, true}, {{400, 20, 433}, true}, {{64, 40, 64}, false},
    };
    FilterSettings settings = DefaultSettings();
    settings.checkbox_values[kCheckShowJudgement] = kCheckboxOn;
    FilterState state{};
    ChooseKernels(state, CpuLevel::kScalar);
    // The derived values are computed from the sliders and checkboxes, so this has to come after
    // the display is switched on.
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    TestAllocator allocator;
    WorkBuffers buffers{};
    buffers.allocator = allocator.Hook();
    for (const SizedFrame& sized : frames) {
        const FrameGeometry& g = sized.geometry;
        SCOPED_TRACE(::testing::Message() << g.width << "x" << g.height << " stride " << g.stride);
        TestImage current = LargeFrame(g, LargeContent::kWovenSpikes);
        // Every slot, in use or not, holds the padding pixel, so anything the frame writes into
        // the work image shows up in the comparison.
        const TestImage leftover = TestImage::Like(current, kPaddingPixel);
        TestImage work = leftover;
        // The reference is computed first because ProcessFrame below works directly on the memory
        // of both images.
        const StepsOutcome expected = RunScalarSteps(settings, current, leftover, StepsHost{nullptr, nullptr, 0});
        ASSERT_TRUE(expected.display_shown);
        FrameBuffers frame{current.data(), work.data(), g, 0, 1};
        CountingServices services(0);
        const int64_t before = allocator.allocations();
        ProcessFrame(state, buffers, settings.Live(), frame, services);
        EXPECT_EQ(allocator.allocations() > before, sized.grows);
        // The comparison is crosswise on purpose: with the display shown, the two images end up
        // exchanged, so the result lies in the work image and the expected work content in the
        // current one.
        EXPECT_TRUE(SameSlots(work, expected.current));
        EXPECT_TRUE(SameSlots(current, expected.work));
    }
    Release(buffers);
}

struct FailureCase {
    const char* name;
    FrameGeometry held;       // what the buffers hold before the frame
    bool fail_all;            // every allocation fails
    // Requests from this size up fail, which lets the small buffers grow while the comb map
    // cannot.
    std::size_t fail_from_bytes;
    bool show_judgement;
    int32_t writing_output_answer;
    // Whether the frame must come out untouched; the test also takes it as whether any allocation
    // was refused.
    bool passes_through;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of raw
// bytes, so it must stay in the namespace of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

// No real request reaches this size, so the limit never takes effect.
constexpr std::size_t kNoLimit = SIZE_MAX;
// Larger than the column buffers and the row scratch of the frame below,
// smaller than its comb map.
constexpr std::size_t kCombMapOnly = 4096;
// Ensure succeeds on a frame without pixels and allocates nothing, so this case starts with empty
// buffers.
constexpr FrameGeometry kNothing{0, 0, 0};
constexpr FrameGeometry kSmaller{16, 8, 16};

class GrowthFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GrowthFailure, PassesTheFrameThroughAndTheNextFrameTriesAgain) {
    const FailureCase& c = GetParam();
    FilterSettings settings = DefaultSettings();
    settings.slider_values[kSliderPasses] = 2;
    settings.checkbox_values[kCheckShowJudgement] = c.show_judgement ? kCheckboxOn : kCheckboxOff;
    FilterState state{};
    ChooseKernels(state, CpuLevel::kScalar);
    ComputeDerivedParameters(state, settings.slider_values.data(), settings.checkbox_values.data());
    TestAllocator allocator;
    WorkBuffers buffers{};
    buffers.allocator = allocator.Hook();
    // Must run before the allocator is told to fail, or the setup itself would be refused.
    ASSERT_TRUE(Ensure(buffers, c.held, CombMapNeed::kNeeded));

    // Even rows show the bar in columns 20 to 29, odd rows in 28 to 37, so the fields disagree in
    // columns 20 to 27 and 30 to 37. The spike at column 5 lies outside the bar and gives the
    // median something to remove, so a filtered frame differs from an untouched one.
    TestImage spiked = MovingBarFrame(64, 40, 20, 10, 8);
    spiked.SetLuma(5, 9, 3000);
    const TestImage leftover = TestImage::Like(spiked, Pixel{7, -7, 77});
    const StepsOutcome expected =
        RunScalarSteps(settings, spiked, leftover, StepsHost{nullptr, nullptr, c.writing_output_answer});
    ASSERT_TRUE(expected.interlaced) << "fixture: the frame is judged interlaced";
    ASSERT_EQ(expected.display_shown, c.show_judgement && c.writing_output_answer != kWritingOutput);

    // Each run starts from fresh copies of the same input, so the failed frame cannot influence
    // the retry except through the buffers. ProcessFrame signals an exchange by swapping the
    // pointers in the frame; the returned pair is ordered so that its first image is the result
    // either way.
    const auto run_frame = [&](FrameReport& report) {
        TestImage current = spiked;
        TestImage work = leftover;
        FrameBuffers frame{current.data(), work.data(), current.geometry(), 0, 1};
        CountingServices services(c.writing_output_answer);
        ProcessFrame(state, buffers, settings.Live(), frame, services, &report);
        const bool exchanged = frame.current_image == work.data();
        return std::make_pair(exchanged, exchanged ? std::make_pair(work, current) : std::make_pair(current, work));
    };

    allocator.fail_all = c.fail_all;
    allocator.fail_from_bytes = c.fail_from_bytes;
    FrameReport failed;
    const auto [failed_exchanged, failed_images] = run_frame(failed);
    // Only a frame that needs the failing memory tries to allocate it.
    EXPECT_EQ(allocator.failures() > 0, c.passes_through);
    EXPECT_EQ(failed.passed_through, c.passes_through);
    if (c.passes_through) {
        EXPECT_FALSE(failed_exchanged);
        EXPECT_EQ(failed.passes_run, 0);
        EXPECT_TRUE(SameSlots(failed_images.first, spiked));
        EXPECT_TRUE(SameSlots(failed_images.second, leftover)) << "nothing written";
    } else {
        EXPECT_EQ(failed_exchanged, expected.exchanged);
        EXPECT_TRUE(SameSlots(failed_images.first, expected.current));
    }

    allocator.fail_all = false;
    allocator.fail_from_bytes = kNoLimit;
    FrameReport retried;
    // Runs on the same buffers as the failed frame, so whatever part of the growth did succeed
    // must not spoil the retry.
    const auto [exchanged, images] = run_frame(retried);
    EXPECT_FALSE(retried.passed_through);
    EXPECT_EQ(exchanged, expected.exchanged);
    EXPECT_TRUE(SameSlots(images.first, expected.current));
    EXPECT_TRUE(SameSlots(images.second, expected.work));
    Release(buffers);
}

// The frame has stride 67 and 40 rows, about 2680 map slots of three 16-bit values, well past the
// 4096-byte limit. Under that limit only the case that really shows the display passes through;
// while writing output or with the display off, no map is requested and the frame is filtered.
INSTANTIATE_TEST_SUITE_P(
    AllocationsFail, GrowthFailure,
    ::testing::Values(FailureCase{"NothingHeldYet", kNothing, true, kNoLimit, false, kWritingOutput, true},
                      FailureCase{"SmallerFrameHeld", kSmaller, true, kNoLimit, false, kWritingOutput, true},
                      FailureCase{"CombMapForTheDisplay", kSmaller, false, kCombMapOnly, true, 0, true},
                      FailureCase{"CombMapNotNeededWhileWriting", kSmaller, false, kCombMapOnly, true, kWritingOutput,
                                  false},
                      FailureCase{"CombMapNotNeededWithoutDisplay", kSmaller, false, kCombMapOnly, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace medianfilter::testing
