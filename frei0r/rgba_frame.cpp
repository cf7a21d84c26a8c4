/*
 * Moves pixels between the host's packed RGBA frames and the filter's images, one pixel at a time
 * and in the same order. DecodeRgba fills the image before filtering; afterwards one of the two
 * writers builds the output from the result and the input frame. The input is needed again then
 * because the filter's pixels carry no alpha.
 */
#include "frei0r/rgba_frame.h"

#include <cstring>

#include "frei0r/rgb_conversion.h"

namespace medianfilter::frei0r {
namespace {

constexpr std::size_t kRed = 0;
constexpr std::size_t kGreen = 1;
constexpr std::size_t kBlue = 2;
constexpr std::size_t kAlpha = 3;

// The frames are read and written bytewise: the colour model fixes the
// order of the bytes in memory, not their weight in a 32-bit word.
struct RgbaBytes {
    uint8_t bytes[kRgbaBytes];
};

RgbaBytes Load(const uint32_t* frame, std::size_t index) {
    RgbaBytes pixel;
    // The offset counts whole 32-bit pixels, while the copy keeps their bytes in memory order on
    // any processor.
    std::memcpy(pixel.bytes, frame + index, kRgbaBytes);
    return pixel;
}

void Store(uint32_t* frame, std::size_t index, const RgbaBytes& pixel) {
    std::memcpy(frame + index, pixel.bytes, kRgbaBytes);
}

RgbaBytes Converted(const Pixel& pixel, uint8_t alpha) {
    const Rgb8 colour = FilterToRgb(pixel);
    return RgbaBytes{{colour.red, colour.green, colour.blue, alpha}};
}

}  // namespace

void DecodeRgba(const uint32_t* rgba, std::size_t count, Pixel* image) {
    for (std::size_t i = 0; i < count; ++i) {
        const RgbaBytes pixel = Load(rgba, i);
        image[i] = RgbToFilter(Rgb8{pixel.bytes[kRed], pixel.bytes[kGreen], pixel.bytes[kBlue]});
    }
}

void WriteChangedPixels(const uint32_t* input, const Pixel* decoded, const Pixel* result, std::size_t count,
                        uint32_t* output) {
    for (std::size_t i = 0; i < count; ++i) {
        // The input pixel is loaded before the same position is stored, and no later step reads it
        // again, which is what allows filtering in place.
        const RgbaBytes pixel = Load(input, i);
        Store(output, i, result[i] == decoded[i] ? pixel : Converted(result[i], pixel.bytes[kAlpha]));
    }
}

void WriteAllPixels(const uint32_t* input, const Pixel* result, std::size_t count, uint32_t* output) {
    for (std::size_t i = 0; i < count; ++i) {
        Store(output, i, Converted(result[i], Load(input, i).bytes[kAlpha]));
    }
}

}  // namespace medianfilter::frei0r
