#pragma once

#include <cstdint>

#include "filter/band_jobs.h"
#include "filter/banded_frame.h"

namespace medianfilter {

// Walks a frame band by band from the top, keeping each band's rows and
// halo in the source buffer. The halo rows a band shares with the one
// before are moved down the buffer rather than decoded again.
class BandSweep {
public:
    BandSweep(const FrameGeometry& geometry, const BandBuffers& bands, BandedFrameRows& rows);

    // Loads the next band; false once the frame is done.
    bool Next();

    const FrameBand& band() const { return band_; }
    const Pixel* source() const { return bands_.source; }
    Pixel* target() const { return bands_.target; }
    // A buffer's first row of the band.
    const Pixel* BandRowsOf(const Pixel* buffer) const;

private:
    Pixel* SourceRow(int32_t frame_row) const;

    BandBuffers bands_;
    BandedFrameRows& rows_;
    FrameBand band_;
    int32_t loaded_top_ = 0;  // the frame rows the source buffer holds
    int32_t loaded_end_ = 0;
};

}  // namespace medianfilter
