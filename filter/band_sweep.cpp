#include "filter/band_sweep.h"

#include <algorithm>
#include <cstring>

namespace medianfilter {

BandSweep::BandSweep(const FrameGeometry& geometry, const BandBuffers& bands, BandedFrameRows& rows)
    : bands_(bands), rows_(rows), band_{geometry, -kLargestBandHalo, 0, 0} {}

// Every band's buffer row 0 is frame row first_row - kLargestBandHalo, so
// the next band finds the rows it shares with this one band_rows rows
// further down the buffer.
bool BandSweep::Next() {
    const int32_t height = band_.geometry.height;
    if (band_.end_row >= height) {
        return false;
    }
    const int32_t first = band_.end_row;
    const int32_t end = std::min(height, first + bands_.band_rows);
    const int32_t top = std::max(0, first - kLargestBandHalo);
    const int32_t bottom = std::min(height, end + kLargestBandHalo);
    const int32_t kept_top = std::max(top, loaded_top_);
    band_.origin = first - kLargestBandHalo;
    band_.first_row = first;
    band_.end_row = end;
    if (kept_top < loaded_end_) {
        const int32_t kept_rows = loaded_end_ - kept_top;
        const int64_t band_pixels = static_cast<int64_t>(bands_.band_rows) * band_.geometry.stride;
        std::memmove(SourceRow(kept_top), SourceRow(kept_top) + band_pixels,
                     static_cast<size_t>(kept_rows) * band_.geometry.stride * sizeof(Pixel));
    }
    const int32_t decode_from = std::max(top, loaded_end_);
    if (decode_from < bottom) {
        rows_.Decode(decode_from, bottom, SourceRow(decode_from));
    }
    loaded_top_ = top;
    loaded_end_ = bottom;
    return true;
}

const Pixel* BandSweep::BandRowsOf(const Pixel* buffer) const {
    return buffer + PixelIndex(band_.geometry, 0, band_.first_row - band_.origin);
}

Pixel* BandSweep::SourceRow(int32_t frame_row) const {
    return bands_.source + PixelIndex(band_.geometry, 0, frame_row - band_.origin);
}

}  // namespace medianfilter
