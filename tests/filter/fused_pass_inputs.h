#pragma once

// What the fused count-and-pass kernels' tests hand every kernel: a source
// painted with one of the pass contents, its neighbour frames, and the
// thresholds and level of one case.
#include <cstdint>

#include "filter/pixel.h"
#include "tests/filter/kernel_levels.h"
#include "tests/filter/pass_content.h"

namespace medianfilter::testing {

struct FusedSettings {
    int32_t median_threshold;
    int32_t temporal_threshold;
    int32_t comb_level;
};

// A source with its neighbour frames.
struct FusedImages {
    FusedImages(const FrameGeometry& geometry, Content content, uint32_t seed, int32_t temporal_threshold,
                Placement placement)
        : source(geometry, placement), prev(geometry, Placement::kFlush), next(geometry, placement) {
        Paint(source, content, seed);
        PaintNeighbour(prev, source, temporal_threshold, seed + 1);
        PaintNeighbour(next, source, temporal_threshold, seed + 2);
    }
    PlacedImage source;
    PlacedImage prev;
    PlacedImage next;
};

}  // namespace medianfilter::testing
