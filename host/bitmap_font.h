#pragma once

#include <array>
#include <cstdint>

namespace medianfilter::host {

// A tiny built-in font for the labels of the snapshots: lower-case letters
// and the space, each a cell of 5 x 8 dots with the baseline above the last
// row, which only descenders use.
inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 8;

// One bit per dot, the leftmost dot in the highest of the five bits used.
using GlyphRows = std::array<uint8_t, kGlyphHeight>;

// The dots of a character; a character the font lacks shows as a box, so a
// missing glyph is seen rather than silently dropped.
const GlyphRows& Glyph(char c);

// Whether the dot at column x (0 to 4) of a row is set.
inline bool DotSet(uint8_t row, int32_t x) {
    return ((row >> (kGlyphWidth - 1 - x)) & 1u) != 0;
}

}  // namespace medianfilter::host
