#pragma once

#include <cstdint>

#include "filter/pixel.h"

namespace wintest {

// Picture content that drives the filter down its different paths.
enum class Content {
    kFlat,           // one value everywhere: no combs, nothing to replace
    kImpulses,       // smooth ramp with isolated vertical spikes, some shared by every frame
    kCombs,          // progressive picture with a block of alternating bright and dark rows
    kWoven,          // two fields of a moving object woven into one frame
    kWovenImpulses,  // the woven frame with the impulses' spikes on it
    kRandom,         // noise in a moderate range
    kRandomExtreme,  // noise over the whole 16-bit range, for the wrap-around
    // A ramp that combs in its first and last columns alone, from top to
    // bottom: the count's vector sweep finds nothing, the edge columns
    // counted after it carry the frame past a small limit; spikes on odd
    // rows for the passes.
    kEdgeCombs,
    // The same with a bright second-last row: the bob image's last row is
    // a copy of it, and only the second difference between the two counts.
    kEdgeCombsBrightEnd,
};

// Paints the pixels in use of frame `frame_number` of a clip; the same
// arguments always give the same picture.
void PaintFrame(Content content, const medianfilter::FrameGeometry& geometry, int32_t frame_number,
                medianfilter::Pixel* image);

}  // namespace wintest
