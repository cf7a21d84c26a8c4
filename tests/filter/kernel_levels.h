#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/kernels.h"
#include "filter/pixel.h"

namespace medianfilter::testing {

// The levels that have kernels of their own beside the scalar reference.
inline constexpr std::array<CpuLevel, 2> kVectorLevels = {CpuLevel::kSse2, CpuLevel::kAvx2};

// Whether this processor runs a level; a test of a level it lacks skips.
bool ProcessorRuns(CpuLevel level);
std::string SkipMessage(CpuLevel level);

// The gtest name of a level parameter.
std::string LevelTestName(CpuLevel level);

// How a host image sits in memory. Flush: its last row's stride ends where
// readable memory ends, so a load past it faults. Offset: its first pixel
// lies 2 or 4 bytes past a 64-byte boundary, so no vector load is aligned.
enum class Placement { kFlush, kOffset2, kOffset4 };
inline constexpr std::array<Placement, 3> kPlacements = {Placement::kFlush, Placement::kOffset2,
                                                         Placement::kOffset4};

// An image of stride * height pixels in its own pages, followed by a page
// that cannot be read or written.
class PlacedImage {
public:
    PlacedImage(const FrameGeometry& geometry, Placement placement);
    ~PlacedImage();
    PlacedImage(const PlacedImage&) = delete;
    PlacedImage& operator=(const PlacedImage&) = delete;

    Pixel* data() { return pixels_; }
    const Pixel* data() const { return pixels_; }
    size_t size() const { return count_; }
    Pixel& at(int32_t x, int32_t y) { return pixels_[PixelIndex(geometry_, x, y)]; }
    const Pixel& at(int32_t x, int32_t y) const { return pixels_[PixelIndex(geometry_, x, y)]; }
    const FrameGeometry& geometry() const { return geometry_; }
    // Every slot, padding included.
    std::vector<Pixel> Contents() const { return std::vector<Pixel>(pixels_, pixels_ + count_); }
    void Fill(Pixel value);

private:
    FrameGeometry geometry_;
    size_t count_;
    void* mapping_;
    size_t mapping_bytes_;
    Pixel* pixels_;
};

// What a kernel left behind: every slot of the target and its return value.
struct PassOutcome {
    std::vector<Pixel> target;
    int64_t replaced;
};

// Runs one median kernel into a target filled beforehand with a marker
// (padding included), from images placed as given.
PassOutcome RunMedianKernel(MedianPassKernel kernel, const PlacedImage& source, const PlacedImage* prev,
                            const PlacedImage* next, int32_t median_threshold, int32_t temporal_threshold,
                            Placement target_placement);

// What the fused count and pass left behind.
struct CountAndPassOutcome {
    std::vector<Pixel> target;
    CountAndPassResult result;
};

// Runs one count-and-pass kernel like RunMedianKernel runs a pass.
CountAndPassOutcome RunCountAndPassKernel(CountAndPassKernel kernel, const PlacedImage& source,
                                          const PlacedImage* prev, const PlacedImage* next, int32_t median_threshold,
                                          int32_t temporal_threshold, int32_t comb_level, int32_t comb_count_limit,
                                          Placement target_placement);

// What the fused bob count and field pass left behind.
struct BobAndPassOutcome {
    std::vector<Pixel> target;
    BobAndPassResult result;
};

// Runs one bob-count-and-field-pass kernel like RunMedianKernel runs a pass.
BobAndPassOutcome RunBobAndPassKernel(BobAndPassKernel kernel, const PlacedImage& source, const PlacedImage* prev,
                                      const PlacedImage* next, int32_t median_threshold, int32_t temporal_threshold,
                                      int32_t comb_level, int32_t bob_count_limit, Placement target_placement);

// Whether every slot between width and stride still holds the marker that
// the runners fill a target with.
bool PaddingUntouched(const std::vector<Pixel>& target, const FrameGeometry& geometry);

// The first slot where two targets differ, as "x,y", or "" when they agree.
std::string FirstDifference(const std::vector<Pixel>& a, const std::vector<Pixel>& b, const FrameGeometry& geometry);

}  // namespace medianfilter::testing
