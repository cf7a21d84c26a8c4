// The host grows the filter's buffers once, before the first frame, and
// says which frame size it could not allocate for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/filter_instance.h"
#include "host/host_error.h"
#include "tests/support/test_allocator.h"

namespace medianfilter::host {
namespace {

using test_support::TestAllocator;

struct FailingStart {
    const char* name;
    FrameGeometry geometry;
    CombMapNeed need;
    bool fail_all;
    std::size_t fail_from_bytes;
    const char* size_named;  // empty: the instance starts
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const FailingStart& c, std::ostream* out) {
    *out << c.name;
}

constexpr std::size_t kNoLimit = SIZE_MAX;
// More than the column buffers and the row scratch of an HD frame hold,
// less than its comb map.
constexpr std::size_t kCombMapOnly = 1 << 20;

class InstanceStart : public ::testing::TestWithParam<FailingStart> {};

TEST_P(InstanceStart, StopsNamingTheFrameSizeWhenTheBuffersCannotBeHad) {
    const FailingStart& c = GetParam();
    TestAllocator allocator;
    allocator.fail_all = c.fail_all;
    allocator.fail_from_bytes = c.fail_from_bytes;
    const InstanceSetup setup{CpuLevel::kScalar, allocator.Hook()};
    const std::string size_named = c.size_named;
    try {
        {
            // The allocator is declared before the instance and so outlives it. The inner braces
            // end the instance's life before live_blocks is read; without them the buffers still
            // in use would be counted as kept.
            FilterInstance instance(DefaultSettings(), c.geometry, c.need, setup);
            EXPECT_TRUE(size_named.empty()) << "the instance started although its buffers failed";
        }
        EXPECT_EQ(allocator.live_blocks(), 0u) << "nothing is kept after the instance is gone";
    } catch (const HostError& error) {
        // A case that expects a start names no size, and searching a message for an empty string
        // succeeds at position 0, so without this check an unexpected error would pass the size
        // comparison below.
        ASSERT_FALSE(size_named.empty()) << error.what();
        // The constructor threw, so the instance's own destructor does not run; whatever was
        // obtained before the failure must have been released on the way out.
        EXPECT_EQ(allocator.live_blocks(), 0u) << "a start that failed keeps nothing";
        const std::string message = error.what();
        EXPECT_NE(message.find(size_named), std::string::npos) << message;
        EXPECT_NE(message.find("allocate"), std::string::npos) << message;
    }
}

// The two 1280x720 cases share the geometry and the limit of 1 << 20 = 1048576 bytes and differ
// only in the need for a comb map, so that need alone decides between an error and a start.
INSTANTIATE_TEST_SUITE_P(
    Allocations, InstanceStart,
    ::testing::Values(FailingStart{"NothingCanBeAllocated", {1920, 1080, 1920}, CombMapNeed::kNotNeeded, true,
                                   kNoLimit, "1920x1080"},
                      FailingStart{"CombMapForTheDisplay", {1280, 720, 1280}, CombMapNeed::kNeeded, false,
                                   kCombMapOnly, "1280x720"},
                      FailingStart{"CombMapNotNeeded", {1280, 720, 1280}, CombMapNeed::kNotNeeded, false,
                                   kCombMapOnly, ""},
                      FailingStart{"Uhd", {7680, 4320, 7680}, CombMapNeed::kNeeded, true, kNoLimit, "7680x4320"}),
    [](const auto& info) { return std::string(info.param.name); });

class NoServices final : public FrameServices {
public:
    const Pixel* GetFrameImage(int32_t) override { return nullptr; }
    int32_t IsWritingOutput() override { return 0; }
};

TEST(InstanceFrames, AllocateNothingAfterTheStart) {
    TestAllocator allocator;
    const FrameGeometry geometry{1280, 720, 1280};
    FilterSettings settings = DefaultSettings();
    settings.checkbox_values[kCheckShowJudgement] = kCheckboxOn;
    FilterInstance instance(settings, geometry, CombMapNeed::kNeeded, InstanceSetup{CpuLevel::kScalar, allocator.Hook()});
    const int64_t at_start = allocator.allocations();
    // A count of zero would mean that the hook is not in use, and the equality at the end would
    // then hold without showing anything.
    ASSERT_GT(at_start, 0);
    std::vector<Pixel> current(static_cast<std::size_t>(geometry.width) * geometry.height, Pixel{500, 0, 0});
    std::vector<Pixel> work(current.size());
    NoServices services;
    for (int32_t index = 0; index < 3; ++index) {
        FrameBuffers frame{current.data(), work.data(), geometry, index, 3};
        FrameReport report;
        instance.Process(frame, services, &report);
        // Both checks make sure that the frame was really worked on and the display drawn; a frame
        // merely passed through would say little about allocations.
        EXPECT_TRUE(report.display_shown);
        EXPECT_FALSE(report.passed_through);
    }
    EXPECT_EQ(allocator.allocations(), at_start);
}

}  // namespace
}  // namespace medianfilter::host
