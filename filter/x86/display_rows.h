#pragma once

// The judgement display written row by row over a lane type. Included
// through comb_count_body.h; internal linkage throughout.

#include <cstdint>

#include "filter/interlace_judgement.h"
#include "filter/kernels.h"
#include "filter/pixel.h"
#include "filter/x86/comb_row_scan.h"

namespace medianfilter::x86 {
namespace {

// A block of kLanes pixels is three vectors; the luma masks keep each
// map vector's y slots, and the colour vector fills the cr slots (cb stays
// 0), so a block is two operations per vector and no shuffle.
template <class Lanes>
struct DisplayVectors {
    LumaGather<Lanes> gather;
    typename Lanes::Vector colour[kComponents];
};

template <class Lanes>
DisplayVectors<Lanes> MakeDisplayVectors(int16_t cr) {
    constexpr int32_t lanes = Lanes::kLanes;
    constexpr int32_t kCrSlot = 2;
    DisplayVectors<Lanes> vectors;
    vectors.gather = MakeLumaGather<Lanes>();
    for (int32_t vector = 0; vector < kComponents; ++vector) {
        int16_t colour[lanes];
        for (int32_t lane = 0; lane < lanes; ++lane) {
            colour[lane] = (vector * lanes + lane) % kComponents == kCrSlot ? cr : int16_t{0};
        }
        vectors.colour[vector] = Lanes::Load(colour);
    }
    return vectors;
}

// The vectors are local to the walk, so the stores cannot make them be read
// again. The last partial block of a row goes pixel by pixel.
template <class Lanes>
void RenderDisplayByRows(const DisplayJob& job) {
    constexpr int32_t lanes = Lanes::kLanes;
    const FrameGeometry geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return;  // no pixel in use, and the images may be null
    }
    const int16_t cr = job.interlaced ? kInterlacedDisplayCr : int16_t{0};
    const DisplayVectors<Lanes> vectors = MakeDisplayVectors<Lanes>(cr);
    const int32_t whole_pixels = geometry.width / lanes * lanes;
    for (int32_t row = 0; row < geometry.height; ++row) {
        const int64_t start = static_cast<int64_t>(row) * geometry.stride;
        const Pixel* map_row = job.comb_map + start;
        Pixel* out_row = job.target + start;
        for (int32_t x = 0; x < whole_pixels; x += lanes) {
            const int16_t* in = reinterpret_cast<const int16_t*>(map_row + x);
            int16_t* out = reinterpret_cast<int16_t*>(out_row + x);
            for (int32_t vector = 0; vector < kComponents; ++vector) {
                const auto lumas = Lanes::And(Lanes::Load(in + vector * lanes), vectors.gather.masks[vector]);
                Lanes::Store(out + vector * lanes, Lanes::Or(lumas, vectors.colour[vector]));
            }
        }
        for (int32_t x = whole_pixels; x < geometry.width; ++x) {
            out_row[x] = Pixel{map_row[x].y, 0, cr};
        }
    }
}

}  // namespace
}  // namespace medianfilter::x86
