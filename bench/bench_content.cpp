/*
 * Renders the synthetic clips that the benchmarks filter, from sine waves, moving bars and seeded
 * random numbers. MakeBenchClip calls RenderFrame three times, each with its own frame time and
 * seed; RenderFrame works out the clean scene for a pixel, adds the disturbances and clamps the
 * luma last. Time counts in fields, two to a frame, so that woven content can show its odd rows at
 * a later instant. The seeds are constants, so a clip depends only on its content and size.
 */
#include "bench/bench_content.h"

#include <cmath>
#include <random>

namespace medianfilter::bench {
namespace {

constexpr int32_t kLumaMid = 2048;
constexpr int32_t kLumaMax = 4095;
constexpr int32_t kChromaRange = 2048;
constexpr double kSmoothSwing = 900.0;
constexpr double kDetailSwing = 60.0;
constexpr int32_t kNoiseSwing = 12;
constexpr int32_t kImpulseOneIn = 200;
constexpr int32_t kImpulseSwing = 1400;
constexpr int32_t kBarCount = 6;
constexpr int32_t kBarStep = 8;       // pixels the bars move per field
constexpr int32_t kBarLift = 1200;
constexpr int32_t kTextureSwing = 1000;

struct Scene {
    int32_t width;
    int32_t height;
};

bool InsideTexture(const Scene& scene, int32_t y) {
    return y >= scene.height / 3 && y < scene.height * 2 / 3;
}

// The bars repeat every sixth of the width and fill the first third of each period: at width 720
// the period is 120 and a bar is 40 pixels wide. Time is added to x, so the bars move to the left.
bool InsideBar(const Scene& scene, int32_t x, int32_t y, int32_t field_time) {
    if (y < scene.height / 6 || y >= scene.height * 5 / 6) {
        return false;
    }
    const int32_t period = scene.width / kBarCount;
    const int32_t shifted = x + field_time * kBarStep;
    // A width below 6 gives a period of 0; testing it first keeps the remainder from dividing by
    // zero.
    return period > 0 && shifted % period < period / 3;
}

// The clean picture at one instant, in field times.
int32_t SceneLuma(const Scene& scene, int32_t x, int32_t y, int32_t field_time) {
    const double smooth = kSmoothSwing * std::sin(x / 97.0) * std::cos(y / 61.0);
    const double detail = kDetailSwing * std::sin(x * 0.9) * std::sin(y * 0.7);
    const int32_t bar = InsideBar(scene, x, y, field_time) ? kBarLift : 0;
    // Luma centres on 1448 outside a bar and 2648 inside, evenly around kLumaMid. The waves add at
    // most 960 either way, so the clean picture stays between 488 and 3608.
    return kLumaMid - kBarLift / 2 + static_cast<int32_t>(smooth + detail) + bar;
}

int16_t ClampLuma(int32_t luma) {
    return static_cast<int16_t>(luma < 0 ? 0 : (luma > kLumaMax ? kLumaMax : luma));
}

int16_t SceneChroma(int32_t x, int32_t y, int32_t which) {
    return static_cast<int16_t>((which == 0 ? 300 : -200) * std::sin((x + y * which) / 150.0));
}

// One frame: rows of the first field at `frame_time`, rows of the second
// field one field time later when woven.
std::vector<Pixel> RenderFrame(const Scene& scene, BenchContent content, int32_t frame_time, uint32_t seed) {
    std::vector<Pixel> frame(static_cast<size_t>(scene.width) * static_cast<size_t>(scene.height));
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int32_t> noise(-kNoiseSwing, kNoiseSwing);
    std::uniform_int_distribution<int32_t> texture(-kTextureSwing, kTextureSwing);
    std::uniform_int_distribution<int32_t> impulse(0, kImpulseOneIn - 1);
    std::uniform_int_distribution<int32_t> any_luma(0, kLumaMax);
    std::uniform_int_distribution<int32_t> any_chroma(-kChromaRange, kChromaRange);
    for (int32_t y = 0; y < scene.height; ++y) {
        for (int32_t x = 0; x < scene.width; ++x) {
            Pixel& pixel = frame[static_cast<size_t>(y) * scene.width + x];
            if (content == BenchContent::kNoise) {
                pixel = Pixel{static_cast<int16_t>(any_luma(generator)), static_cast<int16_t>(any_chroma(generator)),
                              static_cast<int16_t>(any_chroma(generator))};
                continue;
            }
            // In frame 1, woven content takes even rows at field time 2 and odd rows at 3, which
            // sets bar edges of adjacent rows 8 pixels apart.
            const int32_t field_time = 2 * frame_time + (content == BenchContent::kInterlaced ? y % 2 : 0);
            int32_t luma = SceneLuma(scene, x, y, field_time) + noise(generator);
            if (content == BenchContent::kDetailed && InsideTexture(scene, y)) {
                luma += texture(generator);
            }
            if (impulse(generator) == 0) {
                // The impulse points towards the middle of the range, so clamping never shortens
                // it: above 2048 it leaves at least 649, otherwise it reaches at most 3448.
                luma += luma > kLumaMid ? -kImpulseSwing : kImpulseSwing;
            }
            pixel = Pixel{ClampLuma(luma), SceneChroma(x, y, 0), SceneChroma(x, y, 1)};
        }
    }
    return frame;
}

}  // namespace

const char* ContentName(BenchContent content) {
    switch (content) {
        case BenchContent::kProgressive: return "progressive";
        case BenchContent::kInterlaced: return "interlaced";
        case BenchContent::kNoise: return "noise";
        case BenchContent::kDetailed: return "detailed";
    }
    return "?";
}

BenchClip MakeBenchClip(BenchContent content, int32_t width, int32_t height) {
    const Scene scene{width, height};
    BenchClip clip;
    clip.geometry = FrameGeometry{width, height, width};
    // Frame times 0, 1 and 2 move the bars 16 pixels from frame to frame, and the differing seeds
    // give each frame its own noise and impulses.
    clip.previous = RenderFrame(scene, content, 0, 11);
    clip.current = RenderFrame(scene, content, 1, 12);
    clip.next = RenderFrame(scene, content, 2, 13);
    return clip;
}

}  // namespace medianfilter::bench
