/*
 * Paints the synthetic pictures of the test clips, one kind for each Content value. PaintFrame
 * picks a painter; each first fills every pixel in use with a ramp, a flat colour or noise, and
 * most then add stripes, an object or spikes on top, so nothing the buffer held before shows
 * through. Randomness comes from generators seeded with constants and the frame number, never from
 * shared state, so frames can be painted in any order.
 */
#include "wintest/test_frames.h"

#include <algorithm>
#include <limits>

namespace wintest {
namespace {

using medianfilter::FrameGeometry;
using medianfilter::Pixel;
using medianfilter::PixelIndex;

constexpr int32_t kInt16Min = -32768;
constexpr int32_t kInt16Max = 32767;

// A small deterministic generator, so every run sees the same frames.
class Random {
public:
    // The 1 added keeps seed 0 usable: it starts from state 1. A state of 0 would stay 0 through
    // all the shifts in Next.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Both ends are included: -32768 to 32767 gives a span of 65536. low must not exceed high, and
    // high - low must fit in int32_t; with high one below low the span would be 0 and the
    // remainder undefined.
    int32_t Between(int32_t low, int32_t high) {
        const uint32_t span = static_cast<uint32_t>(high - low) + 1;
        return low + static_cast<int32_t>(Next() % span);
    }

private:
    uint32_t state_;
};

// Saturates where a plain cast would wrap: 32000 + 3000 becomes 32767, not a negative value, so a
// bright spike stays bright.
int16_t Clamp16(int32_t value) {
    return static_cast<int16_t>(std::clamp(value, kInt16Min, kInt16Max));
}

Pixel& At(const FrameGeometry& geometry, Pixel* image, int32_t x, int32_t y) {
    return image[PixelIndex(geometry, x, y)];
}

// Linear in both directions, so its vertical second differences are zero.
void PaintRamp(const FrameGeometry& geometry, Pixel* image) {
    constexpr int32_t kBase = 800;
    constexpr int32_t kColumnStep = 5;
    constexpr int32_t kRowStep = 3;
    constexpr int32_t kChromaSpan = 64;
    constexpr int32_t kChromaColumnStep = 7;
    constexpr int32_t kChromaRowStep = 5;
    // The first component grows without a period, for example 800 + 500 + 150 = 1450 at x = 100, y
    // = 50. The other two are sawtooths from -32 to 31, one along the row and one down the column:
    // x = 10 gives 70 % 64 - 32 = -26.
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            At(geometry, image, x, y) = Pixel{Clamp16(kBase + kColumnStep * x + kRowStep * y),
                                              static_cast<int16_t>((x * kChromaColumnStep) % kChromaSpan - kChromaSpan / 2),
                                              static_cast<int16_t>((y * kChromaRowStep) % kChromaSpan - kChromaSpan / 2)};
        }
    }
}

// One impulse per so many pixels, up to a cap. A 320 by 240 frame has 76800 pixels, which makes
// 1920 dense impulses or 76 sparse ones.
struct ImpulseDensity {
    int32_t pixels_per_impulse;
    int32_t max_count;
};
// Dense enough for every pass to find some.
constexpr ImpulseDensity kDenseImpulses{40, std::numeric_limits<int32_t>::max()};
// Each spike combs the rows around it, in the bob image too; on a woven frame
// they stay few enough, at any size, for the two-pass check to keep the
// frame interlaced.
constexpr ImpulseDensity kSparseImpulses{1000, 1000};

// Changes the picture already in the buffer, so the background must be painted first. The frame
// needs at least one pixel, because even the smallest gets one impulse and the random coordinates
// need a non-empty range.
void AddImpulses(const FrameGeometry& geometry, Pixel* image, uint32_t seed, const ImpulseDensity& density) {
    constexpr int32_t kMinAmplitude = 300;
    constexpr int32_t kMaxAmplitude = 3000;
    constexpr int32_t kChromaBound = 512;
    Random random(seed);
    const int32_t count =
        std::clamp(geometry.width * geometry.height / density.pixels_per_impulse, 1, density.max_count);
    for (int32_t i = 0; i < count; ++i) {
        Pixel& pixel = At(geometry, image, random.Between(0, geometry.width - 1), random.Between(0, geometry.height - 1));
        const int32_t amplitude = random.Between(kMinAmplitude, kMaxAmplitude);
        // The spike is added to what is there, so a pixel hit twice carries both amplitudes. The
        // sum is formed in int and clamped before it is narrowed.
        pixel.y = Clamp16(pixel.y + (random.Next() % 2 == 0 ? amplitude : -amplitude));
        pixel.cb = static_cast<int16_t>(random.Between(-kChromaBound, kChromaBound - 1));
    }
}

// Some spikes stand in every frame of the clip, others in this one alone.
void AddClipImpulses(const FrameGeometry& geometry, int32_t frame_number, Pixel* image,
                     const ImpulseDensity& density) {
    constexpr uint32_t kSharedSeed = 17;
    constexpr uint32_t kFrameSeedBase = 1000;
    // The same seed, geometry and density repeat the same draws, so these spikes fall on the same
    // pixels with the same amplitudes in every frame. The second call's seed changes with the
    // frame number; from frame 0 up it starts at 1000 and cannot meet the shared 17.
    AddImpulses(geometry, image, kSharedSeed, density);
    AddImpulses(geometry, image, kFrameSeedBase + static_cast<uint32_t>(frame_number), density);
}

void PaintImpulses(const FrameGeometry& geometry, int32_t frame_number, Pixel* image) {
    PaintRamp(geometry, image);
    AddClipImpulses(geometry, frame_number, image, kDenseImpulses);
}

void PaintCombs(const FrameGeometry& geometry, int32_t frame_number, Pixel* image) {
    constexpr int32_t kStripeAmplitude = 1100;
    constexpr int32_t kDriftFrames = 3;  // the block moves a little from frame to frame
    PaintRamp(geometry, image);
    // Only the left edge drifts. At width 320 the block starts at column 80, 81 or 82 in turn and
    // always ends before column 240.
    const int32_t left = geometry.width / 4 + frame_number % kDriftFrames;
    const int32_t right = geometry.width - geometry.width / 4;
    for (int32_t y = geometry.height / 4; y < geometry.height - geometry.height / 4; ++y) {
        // Neighbouring rows are pushed apart by 2200, far more than the ramp's step of 3 per row.
        const int32_t stripe = y % 2 == 0 ? kStripeAmplitude : -kStripeAmplitude;
        for (int32_t x = left; x < right; ++x) {
            Pixel& pixel = At(geometry, image, x, y);
            pixel.y = Clamp16(pixel.y + stripe);
        }
    }
}

// Each field shows the object where it stood at that field's time, so its
// vertical edges comb the way interlaced motion does.
void PaintWoven(const FrameGeometry& geometry, int32_t frame_number, Pixel* image) {
    constexpr int32_t kObjectLuma = 5200;
    constexpr int32_t kObjectLumaSlope = 2;
    constexpr int16_t kObjectCr = 900;
    constexpr int32_t kFieldsPerFrame = 2;
    PaintRamp(geometry, image);
    // At width 320 the shift is 26 and the object 106 wide. In frame 0 the even rows start it at
    // column 64 and the odd rows, one field later, at 90; the lower bound of 2 keeps the fields
    // apart on narrow frames.
    const int32_t shift = std::max(2, geometry.width / 12);
    const int32_t object_width = geometry.width / 3;
    for (int32_t y = geometry.height / 6; y < geometry.height - geometry.height / 6; ++y) {
        const int32_t field_time = frame_number * kFieldsPerFrame + y % 2;
        const int32_t left = geometry.width / 5 + field_time * shift;
        // The bounds cut the object off at the picture's sides. It keeps moving right, so at width
        // 320 it has left the picture by frame 5 and only the ramp remains.
        for (int32_t x = std::max(0, left); x < std::min(geometry.width, left + object_width); ++x) {
            Pixel& pixel = At(geometry, image, x, y);
            pixel.y = Clamp16(kObjectLuma + kObjectLumaSlope * x);
            pixel.cr = kObjectCr;
        }
    }
}

void PaintNoise(const FrameGeometry& geometry, int32_t frame_number, Pixel* image, int32_t low_luma,
                int32_t high_luma, int32_t chroma_bound) {
    constexpr uint32_t kNoiseSeedBase = 5000;
    Random random(kNoiseSeedBase + static_cast<uint32_t>(frame_number));
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            // Braced initialisers are evaluated left to right, which fixes the order of the three
            // draws. The lower chroma bound is one further from zero, as in two's complement: 2047
            // gives -2048 to 2047.
            At(geometry, image, x, y) = Pixel{static_cast<int16_t>(random.Between(low_luma, high_luma)),
                                              static_cast<int16_t>(random.Between(-chroma_bound - 1, chroma_bound)),
                                              static_cast<int16_t>(random.Between(-chroma_bound - 1, chroma_bound))};
        }
    }
}

void PaintEdgeCombs(const FrameGeometry& geometry, Pixel* image, bool bright_end) {
    constexpr int32_t kStripeAmplitude = 1100;
    constexpr int32_t kBrightLift = 3000;
    PaintRamp(geometry, image);
    for (int32_t y = 0; y < geometry.height; ++y) {
        const int32_t stripe = y % 2 == 0 ? kStripeAmplitude : -kStripeAmplitude;
        for (const int32_t x : {0, geometry.width - 1}) {
            Pixel& pixel = At(geometry, image, x, y);
            pixel.y = Clamp16(pixel.y + stripe);
        }
    }
    // Spikes on odd rows, eight rows apart: the bob image drops them, the
    // count sees no run in them, and the passes of the two modes replace
    // them by different medians.
    constexpr int32_t kSpikeLift = 2000;
    constexpr int32_t kSpikeRowPeriod = 8;
    constexpr int32_t kSpikeRow = 3;
    constexpr int32_t kSpikeColumnPeriod = 5;
    // Spikes fall on rows 3, 11, 19 and so on, all odd because the period is even. Starting at
    // column 2 and stopping before width - 2 keeps them off the striped columns and their direct
    // neighbours.
    for (int32_t y = kSpikeRow; y < geometry.height; y += kSpikeRowPeriod) {
        for (int32_t x = 2; x < geometry.width - 2; x += kSpikeColumnPeriod) {
            Pixel& pixel = At(geometry, image, x, y);
            pixel.y = Clamp16(pixel.y + kSpikeLift);
        }
    }
    // The height test keeps the row index from going negative. The lift leaves out the edge
    // columns, so their stripes stay as painted, and it adds to any spike on that row: at height
    // 13 row 11 has both, 5000 above the ramp.
    if (bright_end && geometry.height >= 2) {
        for (int32_t x = 1; x < geometry.width - 1; ++x) {
            Pixel& pixel = At(geometry, image, x, geometry.height - 2);
            pixel.y = Clamp16(pixel.y + kBrightLift);
        }
    }
}

void PaintFlat(const FrameGeometry& geometry, Pixel* image) {
    constexpr Pixel kFlatPixel{2048, -100, 100};
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            At(geometry, image, x, y) = kFlatPixel;
        }
    }
}

}  // namespace

void PaintFrame(Content content, const FrameGeometry& geometry, int32_t frame_number, Pixel* image) {
    constexpr int32_t kModerateLow = -1000;
    constexpr int32_t kModerateHigh = 5000;
    constexpr int32_t kModerateChroma = 2047;
    switch (content) {
        case Content::kFlat:
            PaintFlat(geometry, image);
            break;
        case Content::kImpulses:
            PaintImpulses(geometry, frame_number, image);
            break;
        case Content::kCombs:
            PaintCombs(geometry, frame_number, image);
            break;
        case Content::kWoven:
            PaintWoven(geometry, frame_number, image);
            break;
        // The order matters: PaintWoven repaints the whole picture and would wipe out spikes added
        // before it.
        case Content::kWovenImpulses:
            PaintWoven(geometry, frame_number, image);
            AddClipImpulses(geometry, frame_number, image, kSparseImpulses);
            break;
        case Content::kRandom:
            PaintNoise(geometry, frame_number, image, kModerateLow, kModerateHigh, kModerateChroma);
            break;
        case Content::kRandomExtreme:
            PaintNoise(geometry, frame_number, image, kInt16Min, kInt16Max, kInt16Max);
            break;
        case Content::kEdgeCombs:
            PaintEdgeCombs(geometry, image, false);
            break;
        case Content::kEdgeCombsBrightEnd:
            PaintEdgeCombs(geometry, image, true);
            break;
    }
}

}  // namespace wintest
