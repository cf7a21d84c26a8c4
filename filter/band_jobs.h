#pragma once

#include <cstdint>

#include "filter/pixel.h"
#include "filter/work_buffers.h"

namespace medianfilter {

// A band of a frame's rows, [first_row, end_row), worked on from buffers
// that hold only the rows around it: frame row r lies at row r - origin of
// such a buffer, geometry.stride pixels after the row before. The geometry
// is the whole frame's, so that the frame's top and bottom rows keep their
// own rules in whichever band they fall. A host that never holds a whole
// picture works through a frame band by band, and a band's buffers stay in
// the cache from its decoding to its encoding.
struct FrameBand {
    FrameGeometry geometry;
    int32_t origin;
    int32_t first_row;
    int32_t end_row;
};

// The rows a band kernel reads beyond its band on either side, where the
// frame has them: a buffer must hold frame rows
// [max(0, first_row - halo), min(height, end_row + halo)), and origin must
// not lie after the first of them.
inline constexpr int32_t kCombCountBandHalo = 3;
inline constexpr int32_t kBobCountBandHalo = 2;
inline constexpr int32_t kProgressivePassBandHalo = 2;
inline constexpr int32_t kFieldPassBandHalo = 4;
inline constexpr int32_t kLargestBandHalo = 4;

struct CombCountBandJob {
    const Pixel* rows;  // frame row r at rows + (r - band.origin) * stride
    FrameBand band;
    int32_t comb_level;
    WorkBuffers* buffers;  // Ensure ran for the whole frame's geometry
};
// The comb positions that count_combs finds in the band's rows: summed over
// bands that cover the frame, count_combs of the whole frame.
using CombCountBandKernel = int32_t (*)(const CombCountBandJob& job);
// The large second differences of the bob image that bob_count_only finds
// in the band's rows (rows of the bob image), with the bob image's rows
// worked out from the frame's: summed over bands that cover the frame,
// bob_count_only of the whole frame.
using BobCountBandKernel = int32_t (*)(const CombCountBandJob& job);

// A median pass of a band without the temporal gate. source and target are
// laid out alike, from the same origin, and must not overlap.
struct MedianPassBandJob {
    const Pixel* source;
    Pixel* target;
    FrameBand band;
    int32_t median_threshold;
    WorkBuffers* buffers;  // Ensure ran for the whole frame's geometry
};
// Writes into the band's target rows exactly what the whole frame's pass
// writes there, and returns how many of their pixels took another pixel of
// the window. Target rows of the halo (those the source must hold) may be
// written too, with anything; no other row is.
using MedianPassBandKernel = int64_t (*)(const MedianPassBandJob& job);

}  // namespace medianfilter
