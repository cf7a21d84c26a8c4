#include "fuzz/banded_run.h"

#include <algorithm>
#include <vector>

#include "filter/banded_frame.h"
#include "fuzz/require.h"

namespace medianfilter::fuzz {
namespace {

// Rows from the host's image as handed in, results into a picture of the
// same layout.
class HostImageRows final : public BandedFrameRows {
public:
    HostImageRows(const std::vector<Pixel>& original, const FrameGeometry& geometry)
        : original_(original), geometry_(geometry), result_(original.size()) {}

    void Decode(int32_t first, int32_t end, Pixel* rows) override {
        Require(first >= 0 && first < end && end <= geometry_.height, "a band decodes rows of the frame");
        std::copy_n(original_.data() + PixelIndex(geometry_, 0, first),
                    static_cast<size_t>(end - first) * geometry_.stride, rows);
    }
    void Take(int32_t first, int32_t end, const Pixel* /*decoded*/, const Pixel* result) override {
        // A later sweep starts again from the first row.
        Require(first == taken_end_ % geometry_.height && end > first && end <= geometry_.height,
                "bands are taken in order");
        std::copy_n(result, static_cast<size_t>(end - first) * geometry_.stride,
                    result_.data() + PixelIndex(geometry_, 0, first));
        taken_end_ = end;
    }
    bool SameInUse(const std::vector<Pixel>& whole) const {
        for (int32_t y = 0; y < geometry_.height; ++y) {
            for (int32_t x = 0; x < geometry_.width; ++x) {
                if (!(result_[PixelIndex(geometry_, x, y)] == whole[PixelIndex(geometry_, x, y)])) {
                    return false;
                }
            }
        }
        return taken_end_ == geometry_.height;
    }

private:
    const std::vector<Pixel>& original_;
    FrameGeometry geometry_;
    std::vector<Pixel> result_;
    int32_t taken_end_ = 0;
};

}  // namespace

void CheckBandedLikeWhole(LevelInstance& instance, const HostFrame& host, const FilterSettings& settings,
                          const FrameOutcome& whole, int32_t band_rows) {
    const FrameGeometry& geometry = host.plan.geometry;
    // A frame the whole instance could not grow its buffers for tells
    // nothing about the bands.
    if (whole.report.passed_through || !Ensure(instance.banded, geometry) ||
        !FiltersInBands(instance.state, instance.banded, settings.Live(), geometry)) {
        return;
    }
    const size_t band_pixels = static_cast<size_t>(BandBufferRows(band_rows)) * geometry.stride;
    std::vector<Pixel> source(band_pixels), target(band_pixels);
    HostImageRows rows(host.original, geometry);
    FrameReport report{};
    ProcessFrameInBands(instance.state, instance.banded, BandBuffers{source.data(), target.data(), band_rows},
                        settings.Live(), geometry, rows, &report);
    const std::vector<Pixel>& result = whole.exchanged ? whole.entry_work : whole.entry_current;
    Require(rows.SameInUse(result), "a frame filtered band by band gives the whole frame's result");
    Require(SameReport(report, whole.report), "a frame filtered band by band reports what the whole frame does");
}

}  // namespace medianfilter::fuzz
