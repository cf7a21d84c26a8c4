#include "wintest/band_count_checks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filter/band_jobs.h"
#include "filter/work_buffers.h"
#include "wintest/guarded_block.h"

namespace wintest {
namespace {

using medianfilter::CombCountBandJob;
using medianfilter::CombCountBandKernel;
using medianfilter::FrameBand;
using medianfilter::FrameGeometry;
using medianfilter::KernelTable;
using medianfilter::Pixel;
using medianfilter::WorkBuffers;

constexpr int32_t kCombSwing = 900;

// Noise over the whole luma range, or rows that alternate around a level
// (the combing of a woven frame), every pixel with colours of its own.
std::vector<Pixel> PaintFrame(const FrameGeometry& geometry, bool noise, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    std::uniform_int_distribution<int32_t> swing(0, kCombSwing);
    std::vector<Pixel> pixels(static_cast<std::size_t>(geometry.stride) * geometry.height);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            const int32_t comb = 2000 + (y % 2 == 0 ? swing(random) : -swing(random));
            pixels[medianfilter::PixelIndex(geometry, x, y)] =
                Pixel{static_cast<int16_t>(noise ? any(random) : comb), static_cast<int16_t>(any(random)),
                      static_cast<int16_t>(any(random))};
        }
    }
    return pixels;
}

// The rows a band's halo reaches, within the frame, copied into memory that
// ends right before an inaccessible page.
class BandBuffer {
public:
    BandBuffer(const FrameGeometry& geometry, const std::vector<Pixel>& frame, int32_t top, int32_t bottom)
        : block_(static_cast<std::size_t>(bottom - top) * geometry.stride * sizeof(Pixel)) {
        std::copy_n(frame.data() + medianfilter::PixelIndex(geometry, 0, top),
                    static_cast<std::size_t>(bottom - top) * geometry.stride, data());
    }
    Pixel* data() { return reinterpret_cast<Pixel*>(block_.data()); }

private:
    GuardedBlock block_;
};

int32_t SumOfBands(CombCountBandKernel kernel, int32_t halo, const FrameGeometry& geometry,
                   const std::vector<Pixel>& frame, int32_t band_rows, int32_t comb_level, WorkBuffers& buffers) {
    int32_t total = 0;
    for (int32_t first = 0; first < geometry.height; first += band_rows) {
        const int32_t end = std::min(geometry.height, first + band_rows);
        const int32_t top = std::max(0, first - halo);
        BandBuffer band(geometry, frame, top, std::min(geometry.height, end + halo));
        total += kernel(CombCountBandJob{band.data(), FrameBand{geometry, top, first, end}, comb_level, &buffers});
    }
    return total;
}

struct BandCount {
    const char* name;
    CombCountBandKernel kernel;
    int32_t halo;
    bool run_tested;  // against count_combs, else against bob_count_only
};

int32_t WholeFrameCount(const BandCount& count, const FrameGeometry& geometry, const std::vector<Pixel>& frame,
                        int32_t comb_level, WorkBuffers& buffers) {
    const KernelTable scalar = medianfilter::ScalarKernels();
    if (count.run_tested) {
        return scalar.count_combs(medianfilter::CombCountJob{frame.data(), geometry, comb_level, &buffers, nullptr});
    }
    return scalar.bob_count_only(medianfilter::BobCountJob{frame.data(), nullptr, geometry, comb_level, &buffers});
}

// Widths through the tails of both vector widths, heights from one row
// to several bands, bands that start at odd and even rows, levels at the
// edges of the sixteen-bit lanes and of the bob image's odd rows.
void CheckBandCount(const BandCount& count, CheckLog& log) {
    const int32_t widths[] = {1, 9, 16, 17, 31, 33, 70};
    const int32_t heights[] = {1, 2, 3, 4, 5, 6, 7, 12, 23, 40};
    const int32_t band_rows[] = {1, 2, 3, 5, 8, 64};
    const int32_t levels[] = {750, 1, 0, -1, INT32_MIN, 32768};
    uint32_t seed = 1700;
    std::string first_difference;
    int32_t cases = 0;
    for (int32_t width : widths) {
        for (int32_t height : heights) {
            const FrameGeometry geometry{width, height, width + (height % 3)};
            const std::vector<Pixel> frame = PaintFrame(geometry, (width + height) % 2 == 0, ++seed);
            WorkBuffers buffers{};
            medianfilter::Ensure(buffers, geometry);
            for (int32_t comb_level : levels) {
                const int32_t expected = WholeFrameCount(count, geometry, frame, comb_level, buffers);
                for (int32_t rows : band_rows) {
                    ++cases;
                    const int32_t actual =
                        SumOfBands(count.kernel, count.halo, geometry, frame, rows, comb_level, buffers);
                    if (first_difference.empty() && actual != expected) {
                        first_difference = std::to_string(width) + "x" + std::to_string(height) + " in bands of " +
                                           std::to_string(rows) + ", comb level " + std::to_string(comb_level) +
                                           ": " + std::to_string(actual) + " for " + std::to_string(expected);
                    }
                }
            }
            medianfilter::Release(buffers);
        }
    }
    const std::string apart = first_difference.empty() ? "" : ", first apart: " + first_difference;
    log.Expect(first_difference.empty(),
               std::string(count.name) + ": " + std::to_string(cases) + " frames in bands as the reference" + apart);
}

}  // namespace

void CheckBandCounts(medianfilter::CpuLevel level, CheckLog& log) {
    const KernelTable table = medianfilter::SelectKernels(level);
    const auto level_below = static_cast<medianfilter::CpuLevel>(static_cast<int32_t>(level) - 1);
    const KernelTable below = medianfilter::SelectKernels(level_below);
    const BandCount counts[] = {
        {"comb count in bands", table.count_combs_band, medianfilter::kCombCountBandHalo, true},
        {"bob count in bands", table.bob_count_band, medianfilter::kBobCountBandHalo, false},
    };
    log.Expect(table.count_combs_band != below.count_combs_band, "comb count in bands is the level's own kernel");
    log.Expect(table.bob_count_band != below.bob_count_band, "bob count in bands is the level's own kernel");
    for (const BandCount& count : counts) {
        CheckBandCount(count, log);
    }
}

}  // namespace wintest
