/*
 * Builds the synthetic RGBA frames that the frei0r tests filter. Everything starts from a smooth
 * frame whose colour depends on the column; impulses or a combed bar are then painted over it,
 * with each painted pixel keeping the alpha it had. Pixels are stored as 32-bit words but are read
 * and written as four bytes in memory order.
 */
#include "tests/frei0r/rgba_frames.h"

#include <cstring>

namespace frei0r_test {
namespace {

constexpr Rgba kBarColour{220, 224, 228, 0};

// Red reaches 254 at column 107, so frames up to 108 columns wide do not wrap. Alpha changes by 7
// per column and 13 per row, modulo 256, so a pixel that takes a neighbour's alpha shows up.
Rgba ColumnColour(int x, int y) {
    return Rgba{static_cast<uint8_t>(40 + 2 * x), static_cast<uint8_t>(70 + x), static_cast<uint8_t>(140 - x),
                static_cast<uint8_t>((x * 7 + y * 13) & 0xff)};
}

Rgba WithAlphaOf(Rgba colour, const Rgba& keep) {
    colour.alpha = keep.alpha;
    return colour;
}

}  // namespace

RgbaFrame::RgbaFrame(int frame_width, int frame_height)
    : width(frame_width), height(frame_height), pixels(static_cast<std::size_t>(frame_width) * frame_height) {}

Rgba RgbaFrame::At(int x, int y) const {
    return PixelAt(pixels, width, x, y);
}

void RgbaFrame::Set(int x, int y, const Rgba& colour) {
    // Copying bytes keeps R first in memory on any byte order, which shifting into a word would
    // not. The position must lie inside the frame.
    std::memcpy(&pixels[static_cast<std::size_t>(y) * width + x], &colour, sizeof colour);
}

Rgba PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    Rgba colour;
    std::memcpy(&colour, &pixels[static_cast<std::size_t>(y) * width + x], sizeof colour);
    return colour;
}

RgbaFrame SmoothFrame(int width, int height) {
    RgbaFrame frame(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame.Set(x, y, ColumnColour(x, y));
        }
    }
    return frame;
}

RgbaFrame ImpulseFrame(int width, int height, const std::vector<Position>& impulses) {
    RgbaFrame frame = SmoothFrame(width, height);
    for (const Position& impulse : impulses) {
        frame.Set(impulse.x, impulse.y, WithAlphaOf(kImpulseColour, frame.At(impulse.x, impulse.y)));
    }
    return frame;
}

// These positions need a frame of at least 58 columns and 41 rows.
const std::vector<Position>& ImpulsePositions() {
    static const std::vector<Position> positions{{8, 6}, {30, 20}, {50, 31}, {20, 40}, {57, 12}};
    return positions;
}

// The even field covers columns 12 to 27 and the odd field 24 to 39. Columns 24 to 27 are in both
// and so are not combed, which leaves 12 to 23 and 28 to 39.
bool InCombedColumns(int x) {
    const bool in_even_field = x >= kBarLeft && x < kBarLeft + kBarWidth;
    const bool in_odd_field = x >= kBarLeft + kBarMotion && x < kBarLeft + kBarMotion + kBarWidth;
    return in_even_field != in_odd_field;
}

// Needs at least 55 columns and 22 rows, for the line at column 54 in rows 19 to 21.
RgbaFrame WovenFrame(int width, int height) {
    RgbaFrame frame = SmoothFrame(width, height);
    for (int y = 0; y < height; ++y) {
        const int left = kBarLeft + (y % 2 == 1 ? kBarMotion : 0);
        for (int x = left; x < left + kBarWidth; ++x) {
            frame.Set(x, y, WithAlphaOf(kBarColour, frame.At(x, y)));
        }
    }
    // Rows 19 and 21 belong to the odd field. Row 20's neighbours in its own field are rows 18 and
    // 22, which stay smooth, so the impulse is isolated there.
    for (int y = kFieldImpulse.y - 1; y <= kFieldImpulse.y + 1; ++y) {
        frame.Set(kFieldImpulse.x, y, WithAlphaOf(kImpulseColour, frame.At(kFieldImpulse.x, y)));
    }
    return frame;
}

}  // namespace frei0r_test
