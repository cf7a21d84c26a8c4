#pragma once

// Pictures for comparing the median kernels of a level with the reference:
// what each case paints into a placed image, and neighbour frames whose
// lumas lie on both sides of the gate threshold.

#include <array>
#include <climits>
#include <cstdint>
#include <random>

#include "tests/filter/kernel_levels.h"

namespace medianfilter::testing {

// kWoven, stripes whose odd rows are shifted, combs on every stripe edge
// for the comb count; the median kernels alone do not need it.
enum class Content { kNoise, kExtremes, kFewLumas, kImpulses, kFlat, kCombed, kWoven };
inline constexpr std::array<Content, 6> kContents = {Content::kNoise, Content::kExtremes, Content::kFewLumas,
                                                     Content::kImpulses, Content::kFlat, Content::kCombed};

inline const char* ContentName(Content content) {
    switch (content) {
        case Content::kNoise:
            return "noise";
        case Content::kExtremes:
            return "extremes";
        case Content::kFewLumas:
            return "few lumas";
        case Content::kImpulses:
            return "impulses";
        case Content::kFlat:
            return "flat";
        case Content::kCombed:
            return "combed";
        case Content::kWoven:
            return "woven";
    }
    return "?";
}

inline constexpr int16_t kFlatLuma = 812;
inline constexpr int32_t kImpulseOneIn = 7;
// Rows whose second differences alternate in sign both from row to row and
// from field row to field row, with magnitudes near 4000 and more: every
// inner pixel of a row passes the impulse tests in either row step. A
// jitter of one luma step makes the median luma shared in most windows.
inline constexpr std::array<int16_t, 4> kCombedLumas = {3000, -3000, 1000, -1000};
inline constexpr int32_t kCombedJitter = 1;
inline constexpr int32_t kWovenStripeWidth = 5;
inline constexpr int32_t kWovenShift = 2;

inline int16_t LumaOf(Content content, std::mt19937& random, int32_t x, int32_t y) {
    switch (content) {
        case Content::kNoise:
            return static_cast<int16_t>(std::uniform_int_distribution<int32_t>(INT16_MIN, INT16_MAX)(random));
        case Content::kExtremes: {
            static constexpr std::array<int16_t, 4> kExtremeLumas = {INT16_MIN, INT16_MIN + 1, INT16_MAX - 1,
                                                                     INT16_MAX};
            return kExtremeLumas[std::uniform_int_distribution<size_t>(0, kExtremeLumas.size() - 1)(random)];
        }
        case Content::kFewLumas:
            // Ties in most windows: the tie order decides whose colour wins.
            return static_cast<int16_t>(std::uniform_int_distribution<int32_t>(0, 3)(random));
        case Content::kImpulses: {
            const int32_t smooth = 1000 + 13 * x + 7 * y;
            if (std::uniform_int_distribution<int32_t>(0, kImpulseOneIn - 1)(random) != 0) {
                return static_cast<int16_t>(smooth);
            }
            const int32_t height = std::uniform_int_distribution<int32_t>(-30000, 30000)(random);
            return static_cast<int16_t>(static_cast<uint16_t>(smooth + height));
        }
        case Content::kFlat:
            return kFlatLuma;
        case Content::kCombed:
            return static_cast<int16_t>(kCombedLumas[static_cast<size_t>(y) % kCombedLumas.size()] +
                                        std::uniform_int_distribution<int32_t>(0, kCombedJitter)(random));
        case Content::kWoven: {
            const int32_t shifted = x + (y % 2 == 1 ? kWovenShift : 0);
            const int32_t stripe = (shifted / kWovenStripeWidth) % 2 == 0 ? 900 : 1900;
            const int32_t noise = std::uniform_int_distribution<int32_t>(-40, 40)(random);
            if (std::uniform_int_distribution<int32_t>(0, 4 * kImpulseOneIn - 1)(random) == 0) {
                return static_cast<int16_t>(stripe + 20 * noise);
            }
            return static_cast<int16_t>(stripe + noise);
        }
    }
    return 0;
}

// Colour differences of their own per pixel, so that a wrong candidate
// shows; the padding gets noise too, so that a kernel reading it shows.
inline void Paint(PlacedImage& image, Content content, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    const FrameGeometry& geometry = image.geometry();
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.stride; ++x) {
            const int16_t luma = x < geometry.width ? LumaOf(content, random, x, y) : static_cast<int16_t>(any(random));
            image.at(x, y) = Pixel{luma, static_cast<int16_t>(any(random)), static_cast<int16_t>(any(random))};
        }
    }
}

// A neighbour frame whose lumas lie on both sides of the gate threshold
// around the source's: equal, one short of it, at it, one past it, or
// anything at all.
inline void PaintNeighbour(PlacedImage& neighbour, const PlacedImage& source, int32_t temporal_threshold,
                           uint32_t seed) {
    std::mt19937 random(seed);
    const int64_t t = temporal_threshold;
    const std::array<int64_t, 7> offsets = {0, t - 1, t, t + 1, -(t - 1), -t, -(t + 1)};
    std::uniform_int_distribution<size_t> pick(0, offsets.size());
    std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX);
    const FrameGeometry& geometry = source.geometry();
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.stride; ++x) {
            const size_t choice = pick(random);
            int64_t luma = choice == offsets.size() ? any(random) : source.at(x, y).y + offsets[choice];
            if (luma < INT16_MIN || luma > INT16_MAX) {
                luma = any(random);
            }
            neighbour.at(x, y) = Pixel{static_cast<int16_t>(luma), static_cast<int16_t>(any(random)), 0};
        }
    }
}

}  // namespace medianfilter::testing
