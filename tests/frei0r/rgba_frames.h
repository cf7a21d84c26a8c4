#pragma once

#include <cstdint>
#include <vector>

namespace frei0r_test {

struct Rgba {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;

    bool operator==(const Rgba&) const = default;
};

struct Position {
    int x;
    int y;
};

// An RGBA8888 frame as frei0r lays it out: rows of `width` pixels, bytes R,
// G, B, A in memory order.
struct RgbaFrame {
    int width;
    int height;
    std::vector<uint32_t> pixels;

    RgbaFrame(int frame_width, int frame_height);
    Rgba At(int x, int y) const;
    void Set(int x, int y, const Rgba& colour);
};

Rgba PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y);

// Every column has its own colour, the same in every row, growing brighter
// to the right: no second difference down a column, and the luma median of
// any cross on it is the pixel above (or below) the centre. Each pixel has
// its own alpha.
RgbaFrame SmoothFrame(int width, int height);

inline constexpr Rgba kImpulseColour{250, 248, 246, 0};

// SmoothFrame with single bright pixels at `impulses` (each keeps its alpha).
RgbaFrame ImpulseFrame(int width, int height, const std::vector<Position>& impulses);
const std::vector<Position>& ImpulsePositions();

// A woven frame: a light bar that moved kBarMotion columns between the
// fields (even rows show it at kBarLeft, odd rows further right), combing
// the columns that only one field covers. Column kFieldImpulse.x is bright
// in rows kFieldImpulse.y - 1 to kFieldImpulse.y + 1: one steady vertical
// line to a progressive eye, but within the even field an isolated impulse
// at kFieldImpulse.
inline constexpr int kBarLeft = 12;
inline constexpr int kBarWidth = 16;
inline constexpr int kBarMotion = 12;
inline constexpr Position kFieldImpulse{54, 20};
RgbaFrame WovenFrame(int width, int height);
bool InCombedColumns(int x);

}  // namespace frei0r_test
