/*
 * Checks the conversion between 8-bit RGB and the filter's luma and chroma scale in both
 * directions. One table holds hand-computed pairs, a full sweep sends all 16,777,216 colours there
 * and back, and a second table feeds in pixels that no RGB colour produces, to pin down the
 * clipping.
 */
#include "frei0r/rgb_conversion.h"

#include <gtest/gtest.h>

namespace medianfilter::frei0r {
namespace {

// Each pair is tested both ways. Red, for example, has luma 4096 x 0.299 = 1224.7, so 1225, Cb
// 4096 x -0.299 / 1.772 = -691 and Cr 4096 x 0.701 / 1.402 = 2048.
struct ColourCase {
    Rgb8 colour;
    Pixel expected;
};

// BT.601 by hand: luma 4096 x (0.299 R + 0.587 G + 0.114 B) / 255, Cb
// 4096 x (B - Y) / 1.772, Cr 4096 x (R - Y) / 1.402, to the nearest whole.
constexpr ColourCase kColourCases[] = {
    {{0, 0, 0}, {0, 0, 0}},
    {{255, 255, 255}, {4096, 0, 0}},
    {{128, 128, 128}, {2056, 0, 0}},
    {{255, 0, 0}, {1225, -691, 2048}},
    {{0, 255, 0}, {2404, -1357, -1715}},
    {{0, 0, 255}, {467, 2048, -333}},
    {{0, 255, 255}, {2871, 691, -2048}},
    {{255, 255, 0}, {3629, -2048, 333}},
};

TEST(RgbConversionTest, ColoursReachTheFilterScaleByTheBt601Equations) {
    for (const ColourCase& entry : kColourCases) {
        SCOPED_TRACE(::testing::Message() << int{entry.colour.red} << "," << int{entry.colour.green} << ","
                                          << int{entry.colour.blue});
        EXPECT_EQ(RgbToFilter(entry.colour), entry.expected);
        EXPECT_EQ(FilterToRgb(entry.expected), entry.colour);
    }
}

TEST(RgbConversionTest, EveryColourComesBackFromTheFilterScaleUnchanged) {
    // Differences are counted, so a broken conversion gives one failure with a total instead of
    // millions of messages.
    int64_t changed = 0;
    for (int red = 0; red < 256; ++red) {
        for (int green = 0; green < 256; ++green) {
            for (int blue = 0; blue < 256; ++blue) {
                const Rgb8 colour{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
                changed += FilterToRgb(RgbToFilter(colour)) == colour ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(changed, 0);
}

struct ClipCase {
    Pixel pixel;
    Rgb8 expected;
};

// Values beyond the colour cube, as the judgement display makes them, are
// clipped component by component; 1.402 x 2047 / 4096 x 255 is 178.7.
constexpr ClipCase kClipCases[] = {
    {{32767, 0, 0}, {255, 255, 255}},
    {{-500, 0, 0}, {0, 0, 0}},
    {{0, 0, 2047}, {179, 0, 0}},
    {{32767, 0, 2047}, {255, 255, 255}},
    {{4000, 0, 2047}, {255, 158, 249}},
    {{2048, -32768, 32767}, {255, 0, 0}},
};

// Clipping must follow the sum. For {32767, 0, 2047} green is about 2040 - 91, still above 255;
// clipping luma to 255 first would give 164.
TEST(RgbConversionTest, ValuesBeyondTheColourCubeAreClipped) {
    for (const ClipCase& entry : kClipCases) {
        SCOPED_TRACE(::testing::Message() << entry.pixel.y << "," << entry.pixel.cb << "," << entry.pixel.cr);
        EXPECT_EQ(FilterToRgb(entry.pixel), entry.expected);
    }
}

}  // namespace
}  // namespace medianfilter::frei0r
