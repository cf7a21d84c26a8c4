#pragma once

#include <cstdint>
#include <vector>

#include "filter/pixel.h"

namespace medianfilter::bench {

enum class BenchContent {
    // A smooth picture with fine detail, a little noise, sharp-edged bars
    // and about one vertical impulse in 200 pixels.
    kProgressive,
    // The same material woven from two fields taken while the bars move, so
    // the bars' edges comb.
    kInterlaced,
    // Uniform noise over the luma range: nearly every pixel is a candidate.
    kNoise,
    // The progressive material with a band of heavy fine texture (foliage,
    // gravel) across a third of its height: it counts above the comb limit,
    // and the two-pass check overturns the judgement.
    kDetailed,
};

const char* ContentName(BenchContent content);

// Three consecutive frames of one clip, tightly packed (stride = width).
struct BenchClip {
    FrameGeometry geometry;
    std::vector<Pixel> previous;
    std::vector<Pixel> current;
    std::vector<Pixel> next;
};

BenchClip MakeBenchClip(BenchContent content, int32_t width, int32_t height);

}  // namespace medianfilter::bench
