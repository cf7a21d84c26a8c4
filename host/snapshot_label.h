#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace medianfilter::host {

// An 8-bit RGB picture, row by row without gaps.
struct RgbCanvas {
    int32_t width;
    int32_t height;
    std::vector<uint8_t>& rgb;
};

// Lines of text in white on black, with a margin of one dot (times the
// scale) around them and between lines.
inline constexpr int32_t kLabelMargin = 1;

// The height of a label strip holding this many lines at a scale.
int32_t LabelStripHeight(int32_t lines, int32_t scale);

// The scale that keeps labels readable on a frame of this height: one dot
// per pixel up to 480 rows, then one more per 480 rows.
int32_t LabelScale(int32_t frame_height);

// Draws the lines into the canvas from (left, top), clipped at left + width
// and at the canvas; the ground under the text is left as it is, so the
// caller clears the strip first.
void DrawLabel(RgbCanvas canvas, int32_t left, int32_t top, int32_t width, const std::vector<std::string>& lines,
               int32_t scale);

}  // namespace medianfilter::host
