/*
 * Fills a frame's used pixels either from input bytes or from a drawn pattern plus seeded noise.
 * The caller must pass an image sized for the geometry, with rows that do not overlap.
 */
#include "fuzz/image_content.h"

#include <cstddef>
#include <cstdint>

namespace medianfilter::fuzz {
namespace {

constexpr int64_t kMaxDrawnPixels = 4096;
constexpr int32_t kPatternChance = 4;  // one in this many small images follows a pattern too

// A tiny generator, so that the pattern is the same on every run of an input.
class PatternNoise {
public:
    // A zero state would stay zero through every shift and xor, so the lowest bit is forced on;
    // seeds 2 and 3 therefore give the same noise.
    explicit PatternNoise(uint32_t seed) : state_(seed | 1u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_;
};

struct Pattern {
    int32_t base;
    int32_t slope;
    int32_t comb;
    uint32_t noise_mask;
    uint32_t impulse_mask;  // one pixel in impulse_mask + 1 on average is an impulse
    int32_t impulse;
};

Pattern DrawPattern(FuzzInput& input) {
    // Shifts of 0 to 12 give noise masks from 0 (no noise) to 4095. An impulse mask of 0 makes
    // every pixel an impulse, one of 1023 about one in 1024.
    return Pattern{input.Range(-4096, 4096), input.Range(-64, 64),     input.Range(-3000, 3000),
                   (1u << input.Range(0, 12)) - 1u, (1u << input.Range(0, 10)) - 1u, input.Range(-32768, 32767)};
}

// Keeps the low 16 bits, so sums beyond the range wrap: 68096 becomes 2560.
int16_t Wrapped(int64_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value)));
}

Pixel PatternPixel(const Pattern& pattern, PatternNoise& noise, int32_t x, int32_t y) {
    int64_t luma = pattern.base + int64_t{pattern.slope} * x + ((y & 1) != 0 ? pattern.comb : 0) +
                   static_cast<int64_t>(noise.Next() & pattern.noise_mask);
    if ((noise.Next() & pattern.impulse_mask) == 0) {
        luma += pattern.impulse;
    }
    const uint32_t colour = noise.Next();
    return Pixel{Wrapped(luma), Wrapped(static_cast<int16_t>(colour)), Wrapped(static_cast<int16_t>(colour >> 16))};
}

}  // namespace

void FillImage(FuzzInput& input, const FrameGeometry& geometry, std::vector<Pixel>& image) {
    const int64_t pixels = int64_t{geometry.width} * geometry.height;
    // A drawn pixel takes six input bytes, so larger images always follow a pattern; they also
    // skip the OneIn draw.
    const bool patterned = pixels > kMaxDrawnPixels || input.OneIn(kPatternChance);
    const Pattern pattern = patterned ? DrawPattern(input) : Pattern{};
    PatternNoise noise(input.Word());
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            image[static_cast<std::size_t>(PixelIndex(geometry, x, y))] =
                patterned ? PatternPixel(pattern, noise, x, y) : Pixel{input.Luma(), input.Sample(), input.Sample()};
        }
    }
}

}  // namespace medianfilter::fuzz
