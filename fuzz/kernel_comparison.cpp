/*
 * Runs single kernels from a reference and a candidate table on the same host frame and requires
 * equal results. CompareKernels builds one Side for each table, then compares the median pass, the
 * comb counts and the two-pass check in turn. The sides keep their work buffers from one
 * comparison to the next, while targets are reset from stale_work before each use. Where both
 * tables hold the same kernel, that comparison is skipped.
 */
#include "fuzz/kernel_comparison.h"

#include <vector>

#include "filter/median_pass.h"
#include "filter/work_buffers.h"
#include "fuzz/require.h"

namespace medianfilter::fuzz {
namespace {

// The work buffers of one side of the comparison, grown for the frame and
// its comb map.
class ComparisonBuffers {
public:
    // buffers_ must be declared before ready_: members are initialised in that order, and Ensure
    // needs buffers_ already zeroed when it sets ready_.
    explicit ComparisonBuffers(const FrameGeometry& geometry)
        : ready_(Ensure(buffers_, geometry, CombMapNeed::kNeeded)) {}
    ~ComparisonBuffers() { Release(buffers_); }
    ComparisonBuffers(const ComparisonBuffers&) = delete;
    ComparisonBuffers& operator=(const ComparisonBuffers&) = delete;

    bool ready() const { return ready_; }
    WorkBuffers* get() { return &buffers_; }

private:
    WorkBuffers buffers_{};
    bool ready_ = false;
};

// Each table's kernels get their own buffers and target, so a candidate cannot match merely by
// finding the reference's results there.
struct Side {
    ComparisonBuffers buffers;
    std::vector<Pixel> target;
};

// Looks only at the y component of pixels inside the width; other components and the gaps between
// rows may differ.
bool SameLumas(const FrameGeometry& geometry, const Pixel* a, const Pixel* b) {
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            if (a[PixelIndex(geometry, x, y)].y != b[PixelIndex(geometry, x, y)].y) {
                return false;
            }
        }
    }
    return true;
}

// Without drawn neighbours the frame itself serves as both.
const Pixel* NeighbourOrFrame(const HostFrame& host, std::size_t request) {
    const std::vector<Pixel>& image = host.neighbours[request];
    return image.empty() ? host.original.data() : image.data();
}

void CompareMedianPass(const KernelTable& reference, const KernelTable& candidate, const FilterState& parameters,
                       const HostFrame& host, Side& expected, Side& actual) {
    const FramePlan& plan = host.plan;
    if (plan.compared_rows == kFieldRows && plan.geometry.height < kFieldRowStep) {
        return;  // the sequence never runs a field pass on a single row
    }
    const MedianPassKernel reference_kernel =
        reference.median_pass[plan.compared_window][plan.compared_rows][plan.compared_gate];
    const MedianPassKernel candidate_kernel =
        candidate.median_pass[plan.compared_window][plan.compared_rows][plan.compared_gate];
    // Equal pointers mean the candidate table uses the reference's own kernel, so a run could show
    // nothing new.
    if (candidate_kernel == reference_kernel) {
        return;
    }
    MedianPassJob job{};
    job.source = host.original.data();
    // Without the gate both neighbour pointers stay null from the job's zero initialisation.
    if (plan.compared_gate == kWithGate) {
        job.prev_image = NeighbourOrFrame(host, 0);
        job.next_image = NeighbourOrFrame(host, 1);
    }
    job.geometry = plan.geometry;
    job.median_threshold = parameters.median_threshold;
    job.temporal_threshold = parameters.temporal_threshold;
    // Both targets start from the same stale pixels, so a pixel that only one kernel writes shows
    // up as a difference. The copies must come before data() is taken, as assigning a vector may
    // move its storage.
    expected.target = host.stale_work;
    actual.target = host.stale_work;
    job.target = expected.target.data();
    job.buffers = expected.buffers.get();
    const int64_t expected_count = reference_kernel(job);
    job.target = actual.target.data();
    job.buffers = actual.buffers.get();
    const int64_t actual_count = candidate_kernel(job);
    // The whole vectors are compared, so a stray write into the padding counts as a mismatch too.
    Require(expected_count == actual_count && expected.target == actual.target,
            "a median pass kernel matches the reference");
}

void CompareCombCount(CombCountKernel reference_kernel, CombCountKernel candidate_kernel, bool with_map,
                      const FilterState& parameters, const HostFrame& host, Side& expected, Side& actual) {
    if (candidate_kernel == reference_kernel) {
        return;
    }
    const FrameGeometry& geometry = host.plan.geometry;
    // The map is the side's own comb_map, which the constructor requested with
    // CombMapNeed::kNeeded; a null map asks for the count alone.
    CombCountJob job{host.original.data(), geometry, parameters.comb_level, expected.buffers.get(),
                     with_map ? expected.buffers.get()->comb_map : nullptr};
    const int32_t expected_count = reference_kernel(job);
    job.buffers = actual.buffers.get();
    job.map = with_map ? actual.buffers.get()->comb_map : nullptr;
    const int32_t actual_count = candidate_kernel(job);
    Require(expected_count == actual_count, "a comb count kernel matches the reference");
    if (with_map) {
        Require(SameLumas(geometry, expected.buffers.get()->comb_map, actual.buffers.get()->comb_map),
                "a comb count kernel writes the reference's map");
    }
}

void CompareBobCount(const KernelTable& reference, const KernelTable& candidate, const FilterState& parameters,
                     const HostFrame& host, Side& expected, Side& actual) {
    // The count-only kernel below is skipped as well when both tables share bob_count.
    if (candidate.bob_count == reference.bob_count) {
        return;
    }
    expected.target = host.stale_work;
    actual.target = host.stale_work;
    const int32_t expected_count = reference.bob_count(BobCountJob{
        host.original.data(), expected.target.data(), host.plan.geometry, parameters.comb_level, expected.buffers.get()});
    const int32_t actual_count = candidate.bob_count(BobCountJob{
        host.original.data(), actual.target.data(), host.plan.geometry, parameters.comb_level, actual.buffers.get()});
    Require(expected_count == actual_count && expected.target == actual.target,
            "the two-pass check kernel matches the reference");
    // The count alone, with the image left as it was.
    actual.target = host.stale_work;
    // The count is held against the reference's full bob_count run, and the target must still
    // equal stale_work. It was reset just before because the previous run may have written to it.
    const int32_t unwritten_count = candidate.bob_count_only(BobCountJob{
        host.original.data(), actual.target.data(), host.plan.geometry, parameters.comb_level, actual.buffers.get()});
    Require(unwritten_count == expected_count && actual.target == host.stale_work,
            "the two-pass check's count without the image matches the reference");
}

}  // namespace

void CompareKernels(const KernelTable& reference, const KernelTable& candidate, const FilterState& parameters,
                    const HostFrame& host) {
    const FrameGeometry& geometry = host.plan.geometry;
    // Empty frames have no pixels to compare, and overlapping rows would take the kernels outside
    // the one row the images hold.
    if (geometry.width <= 0 || geometry.height <= 0 || RowsOverlap(geometry)) {
        return;
    }
    // ComparisonBuffers cannot be copied, so each one is constructed in place inside its Side.
    Side expected{ComparisonBuffers(geometry), {}};
    Side actual{ComparisonBuffers(geometry), {}};
    // If either side's buffers could not be prepared, the comparison ends without a failure,
    // before any kernel runs.
    if (!expected.buffers.ready() || !actual.buffers.ready()) {
        return;
    }
    CompareMedianPass(reference, candidate, parameters, host, expected, actual);
    // The same kernel is compared twice, first for its count alone and then with the map, so both
    // ways of calling it are covered.
    CompareCombCount(reference.count_combs, candidate.count_combs, false, parameters, host, expected, actual);
    CompareCombCount(reference.count_combs, candidate.count_combs, true, parameters, host, expected, actual);
    CompareCombCount(reference.count_combs_raw, candidate.count_combs_raw, false, parameters, host, expected, actual);
    CompareBobCount(reference, candidate, parameters, host, expected, actual);
}

}  // namespace medianfilter::fuzz
