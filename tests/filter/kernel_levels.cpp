/*
 * Places test images against an unreadable page and runs median kernels on them, returning copies
 * of all they wrote. Each run builds a KernelStage, which owns a marked target and scratch full of
 * leftovers, turns the caller's images into a job, calls the kernel and copies the target out
 * before the stage is destroyed. PaddingUntouched and FirstDifference then work on those copies,
 * the former relying on the marker the stage wrote.
 */
#include "tests/filter/kernel_levels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "filter/work_buffers.h"

namespace medianfilter::testing {
namespace {

// Shared by KernelStage, which fills the target with it, and PaddingUntouched, which looks for it;
// the two must agree.
constexpr Pixel kTargetMarker{-0x2222, 0x0666, -0x0666};
constexpr uintptr_t kLineBytes = 64;
// Left in the row scratch before a pass, so that a kernel reading scratch it
// did not write in the same pass goes wrong.
constexpr int16_t kStaleScratch = 0x4321;

size_t PageBytes() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t OffsetBytes(Placement placement) {
    switch (placement) {
        case Placement::kOffset2:
            return 2;
        case Placement::kOffset4:
            return 4;
        case Placement::kFlush:
            break;
    }
    return 0;
}

}  // namespace

bool ProcessorRuns(CpuLevel level) {
    // Compares enumerator values, so CpuLevel has to list its levels in rising order of
    // capability.
    return static_cast<int32_t>(DetectCpuLevel()) >= static_cast<int32_t>(level);
}

std::string SkipMessage(CpuLevel level) {
    return std::string("this processor has no ") + CpuLevelName(level) + ": its kernels cannot run here";
}

std::string LevelTestName(CpuLevel level) {
    return CpuLevelName(level);
}

PlacedImage::PlacedImage(const FrameGeometry& geometry, Placement placement)
    : geometry_(geometry),
      count_(static_cast<size_t>(geometry.stride) * static_cast<size_t>(geometry.height > 0 ? geometry.height : 0)) {
    // One page beyond the rounded-up size, plus a spare line, leaves room to move the image down
    // for alignment. With 4096-byte pages, 600 bytes give (600 + 64 + 4095) / 4096 + 1 = 2 data
    // pages and a guard page at 8192.
    const size_t page = PageBytes();
    const size_t bytes = count_ * sizeof(Pixel);
    const size_t data_pages = (bytes + kLineBytes + page - 1) / page + 1;
    mapping_bytes_ = (data_pages + 1) * page;
    mapping_ = mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        // The destructor does not run when a constructor throws, and here there is no mapping to
        // undo.
        throw std::bad_alloc();
    }
    auto* guard = static_cast<unsigned char*>(mapping_) + data_pages * page;
    mprotect(guard, page, PROT_NONE);
    const size_t offset = OffsetBytes(placement);
    // Flush images end exactly at the guard page. For the others the start is rounded down to a
    // line boundary plus the offset: 8192 - 600 = 7592 becomes 7554 for offset 2. Rounding moves
    // the image down by at most 63 bytes and never up, so it cannot reach into the guard page.
    auto start = reinterpret_cast<uintptr_t>(guard) - bytes;
    if (placement != Placement::kFlush) {
        start = (start - offset) / kLineBytes * kLineBytes + offset;
    }
    pixels_ = reinterpret_cast<Pixel*>(start);
    Fill(Pixel{0, 0, 0});
}

PlacedImage::~PlacedImage() {
    munmap(mapping_, mapping_bytes_);
}

void PlacedImage::Fill(Pixel value) {
    for (size_t i = 0; i < count_; ++i) {
        pixels_[i] = value;
    }
}

namespace {

// A target full of the marker and buffers whose scratch holds leftovers,
// as a host hands them to a kernel.
struct KernelStage {
    // buffers is value-initialised before this body runs, so Ensure starts from an empty state.
    // The scratch can only be filled after Ensure has allocated it and set its pitch.
    KernelStage(const FrameGeometry& geometry, Placement target_placement) : target(geometry, target_placement) {
        target.Fill(kTargetMarker);
        Ensure(buffers, geometry);
        const int64_t scratch_entries = buffers.row_scratch_pitch * kScratchRows;
        for (int64_t i = 0; i < scratch_entries; ++i) {
            buffers.row_scratch[i] = kStaleScratch;
        }
    }
    ~KernelStage() { Release(buffers); }
    // A copy would share the scratch pointers and release them twice.
    KernelStage(const KernelStage&) = delete;
    KernelStage& operator=(const KernelStage&) = delete;

    // The job borrows the images and this stage's buffers, so it is valid only while they live. It
    // carries the source's geometry alone, so prev and next must have the same layout; either may
    // be null.
    MedianPassJob Job(const PlacedImage& source, const PlacedImage* prev, const PlacedImage* next,
                      int32_t median_threshold, int32_t temporal_threshold) {
        return MedianPassJob{source.data(),
                             target.data(),
                             prev != nullptr ? prev->data() : nullptr,
                             next != nullptr ? next->data() : nullptr,
                             source.geometry(),
                             median_threshold,
                             temporal_threshold,
                             &buffers};
    }

    PlacedImage target;
    WorkBuffers buffers{};
};

}  // namespace

PassOutcome RunMedianKernel(MedianPassKernel kernel, const PlacedImage& source, const PlacedImage* prev,
                            const PlacedImage* next, int32_t median_threshold, int32_t temporal_threshold,
                            Placement target_placement) {
    KernelStage stage(source.geometry(), target_placement);
    const int64_t replaced = kernel(stage.Job(source, prev, next, median_threshold, temporal_threshold));
    // Contents makes a copy, padding included, because the target's pages are unmapped when stage
    // goes out of scope.
    return PassOutcome{stage.target.Contents(), replaced};
}

CountAndPassOutcome RunCountAndPassKernel(CountAndPassKernel kernel, const PlacedImage& source,
                                          const PlacedImage* prev, const PlacedImage* next, int32_t median_threshold,
                                          int32_t temporal_threshold, int32_t comb_level, int32_t comb_count_limit,
                                          Placement target_placement) {
    KernelStage stage(source.geometry(), target_placement);
    const CountAndPassResult result = kernel(CountAndPassJob{
        stage.Job(source, prev, next, median_threshold, temporal_threshold), comb_level, comb_count_limit});
    return CountAndPassOutcome{stage.target.Contents(), result};
}

BobAndPassOutcome RunBobAndPassKernel(BobAndPassKernel kernel, const PlacedImage& source, const PlacedImage* prev,
                                      const PlacedImage* next, int32_t median_threshold, int32_t temporal_threshold,
                                      int32_t comb_level, int32_t bob_count_limit, Placement target_placement) {
    KernelStage stage(source.geometry(), target_placement);
    const BobAndPassResult result = kernel(BobAndPassJob{
        stage.Job(source, prev, next, median_threshold, temporal_threshold), comb_level, bob_count_limit});
    return BobAndPassOutcome{stage.target.Contents(), result};
}

// i % stride is the column: at width 53 and stride 56, columns 53 to 55 are checked. An empty
// target, or one without padding, passes.
bool PaddingUntouched(const std::vector<Pixel>& target, const FrameGeometry& geometry) {
    const auto stride = static_cast<size_t>(geometry.stride);
    for (size_t i = 0; i < target.size(); ++i) {
        if (static_cast<int32_t>(i % stride) >= geometry.width && !(target[i] == kTargetMarker)) {
            return false;
        }
    }
    return true;
}

// The sizes are compared first, so b is not read past its end. Slots are scanned row by row and
// padding counts too: at stride 56, index 115 gives "3,2".
std::string FirstDifference(const std::vector<Pixel>& a, const std::vector<Pixel>& b, const FrameGeometry& geometry) {
    if (a.size() != b.size()) {
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) {
            const auto stride = static_cast<size_t>(geometry.stride);
            return std::to_string(i % stride) + "," + std::to_string(i / stride);
        }
    }
    return "";
}

}  // namespace medianfilter::testing
