/*
 * Generates test clips from a seed, so that a failing case can be repeated. One kind has straight
 * luma slopes down each column and random samples in the other planes; the other mixes flat and
 * combed frames with scattered impulses. All draws come from a single generator in a fixed order,
 * so adding, removing or moving one changes everything after it. The distributions are not
 * specified bit for bit by the C++ standard, so another standard library may give other clips.
 */
#include "tests/host/clip_builders.h"

#include <algorithm>
#include <random>

namespace medianfilter::host::testing {

TestClip SmoothClip(ClipFormat format, int width, int height, int frames, uint32_t seed) {
    TestClip clip(width, height, format);
    std::mt19937 random(seed);
    const int max_sample = clip.max_sample();
    // A slope of one 8-bit level per row, at any depth: far below any impulse;
    // gentler where a column that steep would leave the sample range.
    const int max_slope = std::min(1 << (format.bit_depth - 8), max_sample / std::max(1, height - 1));
    for (int f = 0; f < frames; ++f) {
        const int frame = clip.AddFrame();
        for (int x = 0; x < width; ++x) {
            const int slope = std::uniform_int_distribution<int>(-max_slope, max_slope)(random);
            // The start is limited so that the last row also stays in range. With slope -1 over 16
            // rows it is at least 15, ending at 0 or above; with slope +1 at 8 bits it is at most
            // 240, ending at 255 or below.
            const int lowest_start = std::max(0, -slope * (height - 1));
            const int highest_start = std::min(max_sample, max_sample - slope * (height - 1));
            const int start = std::uniform_int_distribution<int>(lowest_start, highest_start)(random);
            for (int y = 0; y < height; ++y) {
                clip.SetLuma(frame, x, y, static_cast<uint32_t>(start + slope * y));
            }
        }
        std::uniform_int_distribution<uint32_t> any_sample(0, static_cast<uint32_t>(max_sample));
        for (int plane = 1; plane <= 2; ++plane) {
            for (int cy = 0; cy < clip.chroma_height(); ++cy) {
                for (int cx = 0; cx < clip.chroma_width(); ++cx) {
                    clip.SetChroma(frame, plane, cx, cy, any_sample(random));
                }
            }
        }
        if (format.planes == ClipPlanes::kYuvAlpha) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    clip.SetAlpha(frame, x, y, any_sample(random));
                }
            }
        }
    }
    return clip;
}

void FillLuma(TestClip& clip, int frame, uint32_t level8) {
    for (int y = 0; y < clip.height(); ++y) {
        for (int x = 0; x < clip.width(); ++x) {
            clip.SetLuma(frame, x, y, Level(clip, level8));
        }
    }
}

// Inside the block rows alternate between 60 and 160, so each field alone is flat while
// neighbouring rows differ by 100. The clip must be at least 44 columns wide.
void AddCombedBlockFrame(TestClip& clip) {
    constexpr uint32_t kFlatLevel = 100;
    constexpr uint32_t kDarkRow = 60;
    constexpr uint32_t kLightRow = 160;
    constexpr int kBlockMargin = 4;
    constexpr int kBlockLeft = 20;
    constexpr int kBlockRight = 44;
    clip.AddFrame();
    const int frame = clip.frame_count() - 1;
    FillLuma(clip, frame, kFlatLevel);
    for (int y = kBlockMargin; y < clip.height() - kBlockMargin; ++y) {
        for (int x = kBlockLeft; x < kBlockRight; ++x) {
            clip.SetLuma(frame, x, y, y % 2 == 0 ? kDarkRow : kLightRow);
        }
    }
}

TestClip BusyClip(int frames, uint32_t seed) {
    constexpr int kWidth = 64, kHeight = 32;
    constexpr int kImpulsesPerFrame = 12;
    constexpr int kMargin = 3;
    TestClip clip(kWidth, kHeight, Format420());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> column(kMargin, kWidth - 1 - kMargin);
    std::uniform_int_distribution<int> row(kMargin, kHeight - 1 - kMargin);
    std::uniform_int_distribution<uint32_t> impulse(150, 230);
    std::vector<std::pair<int, int>> recurring;
    for (int f = 0; f < frames; ++f) {
        // Both branches add exactly one frame, which keeps f equal to the index of the newest
        // frame.
        if (f % 3 == 2) {
            AddCombedBlockFrame(clip);
        } else {
            clip.AddFrame();
            FillLuma(clip, f, 90 + static_cast<uint32_t>(f % 7));
        }
        std::vector<std::pair<int, int>> placed = recurring;
        for (int i = 0; i < kImpulsesPerFrame; ++i) {
            placed.emplace_back(column(random), row(random));
        }
        // Painted last, so impulses also land on the combed block. Where two share a position, the
        // later one wins.
        for (const auto& [x, y] : placed) {
            clip.SetLuma(f, x, y, impulse(random));
        }
        // Keeps the last 4 of the 12 new positions for the next frame, where they get fresh
        // levels. New positions are appended after the recurring ones, so a position is carried
        // over once and not again.
        recurring.assign(placed.end() - kImpulsesPerFrame / 3, placed.end());
    }
    return clip;
}

}  // namespace medianfilter::host::testing
