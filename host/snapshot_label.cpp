/*
 * Draws lines of bitmap text into an RGB picture, enlarged by a whole factor. LabelScale picks the
 * factor from the frame height, LabelStripHeight tells how much room the lines need at it, and
 * DrawLabel places each character for DrawGlyph to paint. All three must use the same scale for
 * the text to fit its strip.
 */
#include "host/snapshot_label.h"

#include <algorithm>

#include "host/bitmap_font.h"

namespace medianfilter::host {
namespace {

// One empty dot separates neighbouring characters, and likewise lines.
constexpr int32_t kGlyphAdvance = kGlyphWidth + 1;
constexpr int32_t kLineAdvance = kGlyphHeight + 1;
constexpr int32_t kRowsPerScaleStep = 480;
constexpr uint8_t kTextLevel = 255;
constexpr int32_t kRgbChannels = 3;

// Does no bounds check; DrawGlyph clips first. The canvas is copied, but its rgb is a reference,
// so the caller's pixels change.
void SetWhite(RgbCanvas canvas, int32_t x, int32_t y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + x) * kRgbChannels;
    std::fill_n(canvas.rgb.begin() + static_cast<std::ptrdiff_t>(at), kRgbChannels, kTextLevel);
}

void DrawGlyph(RgbCanvas canvas, int32_t left, int32_t top, int32_t right_limit, char c, int32_t scale) {
    const GlyphRows& rows = Glyph(c);
    for (int32_t row = 0; row < kGlyphHeight; ++row) {
        for (int32_t column = 0; column < kGlyphWidth; ++column) {
            if (!DotSet(rows[row], column)) {
                continue;
            }
            // Each set dot becomes a square of scale by scale pixels.
            for (int32_t dy = 0; dy < scale; ++dy) {
                for (int32_t dx = 0; dx < scale; ++dx) {
                    const int32_t x = left + column * scale + dx;
                    const int32_t y = top + row * scale + dy;
                    // Only the right and bottom edges are tested, so left and top must not be
                    // negative.
                    if (x < right_limit && x < canvas.width && y < canvas.height) {
                        SetWhite(canvas, x, y);
                    }
                }
            }
        }
    }
}

}  // namespace

int32_t LabelStripHeight(int32_t lines, int32_t scale) {
    return (lines * kLineAdvance + kLabelMargin) * scale;
}

int32_t LabelScale(int32_t frame_height) {
    // 480 rows give 1, 481 give 2 and 1080 give 1 + 1079 / 480 = 3.
    return 1 + std::max(0, (frame_height - 1) / kRowsPerScaleStep);
}

void DrawLabel(RgbCanvas canvas, int32_t left, int32_t top, int32_t width, const std::vector<std::string>& lines,
               int32_t scale) {
    const int32_t right_limit = left + width;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const int32_t line_top = top + (kLabelMargin + static_cast<int32_t>(line) * kLineAdvance) * scale;
        for (std::size_t i = 0; i < lines[line].size(); ++i) {
            const int32_t glyph_left = left + (kLabelMargin + static_cast<int32_t>(i) * kGlyphAdvance) * scale;
            DrawGlyph(canvas, glyph_left, line_top, right_limit, lines[line][i], scale);
        }
    }
}

}  // namespace medianfilter::host
