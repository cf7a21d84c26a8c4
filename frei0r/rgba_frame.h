#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/pixel.h"

namespace medianfilter::frei0r {

// frei0r's RGBA8888 frames: four bytes per pixel in the order R, G, B, A,
// rows of exactly `width` pixels one after the other.
inline constexpr std::size_t kRgbaBytes = 4;

// Converts `count` RGBA pixels to the filter's scale; alpha is not looked at.
void DecodeRgba(const uint32_t* rgba, std::size_t count, Pixel* image);

// Writes the filter's result back: where `result` still equals `decoded`
// the input pixel is copied unchanged, elsewhere the result is converted with
// the input's alpha. `input` and `output` may be the same frame.
void WriteChangedPixels(const uint32_t* input, const Pixel* decoded, const Pixel* result, std::size_t count,
                        uint32_t* output);

// Converts every pixel of `result`, keeping each input pixel's alpha; for a
// result that replaces the picture, such as the judgement display.
void WriteAllPixels(const uint32_t* input, const Pixel* result, std::size_t count, uint32_t* output);

}  // namespace medianfilter::frei0r
