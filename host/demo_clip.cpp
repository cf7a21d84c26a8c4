/*
 * Builds each frame of a synthetic clip from its index alone: a scene computed in floating point,
 * rounded into 8-bit planes, then marked with specks. MakeDemoFrame drives the work. SceneOfFrame
 * evaluates every pixel at the moment its row belongs to, WriteLuma and WriteChroma turn that one
 * scene into planes, PlaceSpecks picks calm spots on the clean picture and DrawSpecks changes a
 * copy. No state outlives a call and the random numbers are seeded from the frame index, so a
 * frame can be made again later to measure filtered output against it.
 */
#include "host/demo_clip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/sample_conversion.h"
#include "host/sample_planes.h"

namespace medianfilter::host {
namespace {

// Frames in the clip come in runs of this many, progressive and woven in turn.
constexpr int32_t kFramesPerRun = 6;
constexpr int32_t kFieldsPerFrame = 2;
constexpr int32_t kChromaBottom8 = 16;

// The scene, in 8-bit levels and pixels; time runs in fields.
constexpr double kBackgroundLuma = 70.0;
constexpr double kBackgroundLumaAcross = 90.0;
constexpr double kBackgroundLumaDown = 25.0;
constexpr double kTextureAmplitude = 14.0;
constexpr double kTexturePeriodX = 11.0;
constexpr double kTexturePeriodY = 9.0;
constexpr double kTexturePanPerField = 1.5;
constexpr double kBackgroundCbSwing = 12.0;
constexpr double kBackgroundCrSwing = 10.0;

constexpr int32_t kBlockSize = 4;
// Blocks are counted from the picture's corner. The left edge falls on a multiple of 4, but 150
// does not, so the top and bottom rows of blocks are only two lines high.
constexpr int32_t kBlocksLeft = 20, kBlocksRight = 100, kBlocksTop = 150, kBlocksBottom = 222;
constexpr double kBlockContrast = 22.0;
constexpr double kBlockGround = 110.0;

constexpr double kDiscStartX = 60.0, kDiscY = 80.0, kDiscRadius = 34.0, kDiscSpeed = 5.0;
constexpr double kDiscLuma = 210.0, kDiscCb = 80.0, kDiscCr = 170.0;

constexpr double kBarStartX = 280.0, kBarSpeed = -4.0, kBarWidth = 22.0, kBarTop = 40.0, kBarBottom = 210.0;
constexpr double kBarLuma = 35.0, kBarCb = 150.0, kBarCr = 120.0;

// Specks: where they go, how many and how strong.
constexpr int32_t kSpecksPerFrame = 30;
// Must be at least kCalmRadius, because CalmAround reads that far around a speck and does no
// bounds check of its own. A speck of length 2 starts at x 5 to 312, so the columns read lie
// within 3 to 315.
constexpr int32_t kSpeckMargin = 5;
constexpr int32_t kSpeckSpacing = 6;
constexpr int32_t kSpeckMaxLength = 2;
constexpr int32_t kSpeckMinJump = 45, kSpeckJumpRange = 36;
constexpr int32_t kCalmRadius = 2;
// The two block shades, 132 and 88, are 44 apart, so a window holding both fails this limit and
// specks stay off the pattern. The texture swings by at most 28, which leaves room for the
// gradient.
constexpr int32_t kCalmLumaRange = 40;
constexpr int32_t kMidLuma = 128;
constexpr int32_t kPlacementTries = 4000;
constexpr uint64_t kSeedStride = 0x9E3779B97F4A7C15ull;

struct Colour {
    double y, cb, cr;
};

// xorshift64*: a small deterministic source of positions.
class SpeckRandom {
public:
    // Setting the lowest bit keeps the state from being zero, where xorshift would stay for good.
    explicit SpeckRandom(uint64_t seed) : state_(seed | 1u) {}
    int32_t Below(int32_t bound) {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        constexpr uint64_t kMultiplier = 0x2545F4914F6CDD1Dull;
        constexpr int kHighBits = 33;
        // The shift leaves 31 bits, so the value cannot turn negative in an int32_t. The remainder
        // is below bound, which must be positive.
        return static_cast<int32_t>(((state_ * kMultiplier) >> kHighBits) % static_cast<uint64_t>(bound));
    }

private:
    uint64_t state_;
};

double Texture(double x, double y, double time) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    // Adding time to x slides the texture left by 1.5 pixels a field, 3 a frame, while its rows
    // stay in place.
    return kTextureAmplitude * std::sin(kTwoPi * (x + kTexturePanPerField * time) / kTexturePeriodX) *
           std::sin(kTwoPi * y / kTexturePeriodY);
}

bool InBlockPattern(int32_t x, int32_t y) {
    return x >= kBlocksLeft && x < kBlocksRight && y >= kBlocksTop && y < kBlocksBottom;
}

// The block pattern lies on flat ground: even the rounding noise of a
// gradient or a texture beneath it would make its edges pass for impulses.
double BackgroundLuma(int32_t x, int32_t y, double time) {
    if (InBlockPattern(x, y)) {
        // Integer division gives the block's column and row: pixel (20, 150) is in block 5, 37,
        // whose even sum makes it light, and (24, 150) in block 6, 37 is dark.
        const bool light = ((x / kBlockSize) + (y / kBlockSize)) % 2 == 0;
        return kBlockGround + (light ? kBlockContrast : -kBlockContrast);
    }
    return kBackgroundLuma + kBackgroundLumaAcross * x / kDemoWidth + kBackgroundLumaDown * y / kDemoHeight +
           Texture(x, y, time);
}

Colour Background(int32_t x, int32_t y, double time) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    const double luma = BackgroundLuma(x, y, time);
    return Colour{luma, kChromaZero8 + kBackgroundCbSwing * std::sin(kTwoPi * x / kDemoWidth),
                  kChromaZero8 + kBackgroundCrSwing * std::cos(kTwoPi * y / kDemoHeight)};
}

// The tests run front to back: the disc hides the bar where they cross, and both hide the
// background.
Colour SceneAt(int32_t x, int32_t y, double time) {
    const double disc_x = kDiscStartX + kDiscSpeed * time;
    const double dx = x - disc_x, dy = y - kDiscY;
    if (dx * dx + dy * dy <= kDiscRadius * kDiscRadius) {
        return Colour{kDiscLuma, kDiscCb, kDiscCr};
    }
    const double bar_left = kBarStartX + kBarSpeed * time;
    if (x >= bar_left && x < bar_left + kBarWidth && y >= kBarTop && y < kBarBottom) {
        return Colour{kBarLuma, kBarCb, kBarCr};
    }
    return Background(x, y, time);
}

// A woven frame takes its even rows from the first field's moment and its
// odd rows from the second's, one field later; a progressive frame shows
// one moment.
double RowTime(int32_t frame_index, int32_t y) {
    const double frame_time = static_cast<double>(frame_index) * kFieldsPerFrame;
    // Frame 8 is woven, so its even rows show time 16 and its odd rows time 17. The disc's centre
    // is at x 140 on the former and 145 on the latter, which gives its edge the comb of interlaced
    // video.
    const bool second_field = DemoFrameIsWoven(frame_index) && y % 2 == 1;
    return second_field ? frame_time + 1 : frame_time;
}

uint8_t ToSample(double level, int32_t lowest, int32_t highest) {
    return static_cast<uint8_t>(std::clamp(std::lround(level), long{lowest}, long{highest}));
}

using Scene = std::vector<Colour>;

std::size_t SceneIndex(int32_t x, int32_t y) {
    return static_cast<std::size_t>(y) * kDemoWidth + static_cast<std::size_t>(x);
}

Scene SceneOfFrame(int32_t frame_index) {
    Scene scene(static_cast<std::size_t>(kDemoWidth) * kDemoHeight);
    for (int32_t y = 0; y < kDemoHeight; ++y) {
        for (int32_t x = 0; x < kDemoWidth; ++x) {
            scene[SceneIndex(x, y)] = SceneAt(x, y, RowTime(frame_index, y));
        }
    }
    return scene;
}

void WriteLuma(const Scene& scene, std::vector<uint8_t>& samples) {
    const PlaneView<uint8_t> luma = Plane(DemoFormat(), samples.data(), PlaneIndex::kLuma);
    for (int32_t y = 0; y < kDemoHeight; ++y) {
        for (int32_t x = 0; x < kDemoWidth; ++x) {
            luma.Set(x, y, ToSample(scene[SceneIndex(x, y)].y, kLumaBlack8, kLumaWhite8));
        }
    }
}

// Each chroma sample is the mean over the 2x2 pixels it covers.
void WriteChroma(const Scene& scene, std::vector<uint8_t>& samples) {
    const VideoFormat format = DemoFormat();
    const PlaneView<uint8_t> cb = Plane(format, samples.data(), PlaneIndex::kCb);
    const PlaneView<uint8_t> cr = Plane(format, samples.data(), PlaneIndex::kCr);
    constexpr int32_t kCoverage = 2;
    constexpr double kCoveredPixels = kCoverage * kCoverage;
    for (int32_t cy = 0; cy < ChromaHeight(format); ++cy) {
        for (int32_t cx = 0; cx < ChromaWidth(format); ++cx) {
            Colour sum{0, 0, 0};
            // The two rows averaged are one even and one odd, so in a woven frame the chroma at a
            // moving edge mixes both moments.
            for (int32_t y = kCoverage * cy; y < kCoverage * (cy + 1); ++y) {
                for (int32_t x = kCoverage * cx; x < kCoverage * (cx + 1); ++x) {
                    sum.cb += scene[SceneIndex(x, y)].cb;
                    sum.cr += scene[SceneIndex(x, y)].cr;
                }
            }
            cb.Set(cx, cy, ToSample(sum.cb / kCoveredPixels, kChromaBottom8, kChromaTop8));
            cr.Set(cx, cy, ToSample(sum.cr / kCoveredPixels, kChromaBottom8, kChromaTop8));
        }
    }
}

std::vector<uint8_t> RenderPicture(int32_t frame_index) {
    std::vector<uint8_t> samples(FrameBytes(DemoFormat()));
    const Scene scene = SceneOfFrame(frame_index);
    WriteLuma(scene, samples);
    WriteChroma(scene, samples);
    return samples;
}

// A speck only stands out as an impulse where the picture around it is calm.
bool CalmAround(const PlaneView<const uint8_t>& luma, int32_t x, int32_t y, int32_t length) {
    int32_t low = kLumaWhite8, high = kLumaBlack8;
    for (int32_t row = y - kCalmRadius; row <= y + kCalmRadius; ++row) {
        for (int32_t column = x - kCalmRadius; column < x + length + kCalmRadius; ++column) {
            const auto value = static_cast<int32_t>(luma.Get(column, row));
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    return high - low < kCalmLumaRange;
}

bool FarFromOthers(const std::vector<DemoSpeck>& specks, int32_t x, int32_t y) {
    // Two specks clash only when they are close in both directions. Starts 8 columns apart leave
    // at least 6 free columns between specks of length 2, so specks never overlap.
    return std::none_of(specks.begin(), specks.end(), [x, y](const DemoSpeck& other) {
        return std::abs(other.x - x) < kSpeckSpacing + kSpeckMaxLength && std::abs(other.y - y) < kSpeckSpacing;
    });
}

std::vector<DemoSpeck> PlaceSpecks(int32_t frame_index, const std::vector<uint8_t>& clean) {
    const PlaneView<const uint8_t> luma = Plane(DemoFormat(), clean.data(), PlaneIndex::kLuma);
    SpeckRandom random(kSeedStride * static_cast<uint64_t>(frame_index + 1));
    std::vector<DemoSpeck> specks;
    // The limit on attempts ends the search when calm spots run out, so a frame may hold fewer
    // than kSpecksPerFrame specks.
    for (int32_t attempt = 0; attempt < kPlacementTries && static_cast<int32_t>(specks.size()) < kSpecksPerFrame;
         ++attempt) {
        // Length is drawn first because the range of x depends on it. Rejected attempts use up
        // random numbers too, so changing the order or the tests moves the specks that follow.
        const int32_t length = 1 + random.Below(kSpeckMaxLength);
        const int32_t x = kSpeckMargin + random.Below(kDemoWidth - 2 * kSpeckMargin - length);
        const int32_t y = kSpeckMargin + random.Below(kDemoHeight - 2 * kSpeckMargin);
        if (CalmAround(luma, x, y, length) && FarFromOthers(specks, x, y)) {
            specks.push_back(DemoSpeck{x, y, length});
        }
    }
    return specks;
}

// Dark specks on light ground and light ones on dark, so none is clipped.
void DrawSpecks(const std::vector<DemoSpeck>& specks, int32_t frame_index, std::vector<uint8_t>& samples) {
    const PlaneView<uint8_t> luma = Plane(DemoFormat(), samples.data(), PlaneIndex::kLuma);
    SpeckRandom random(kSeedStride * static_cast<uint64_t>(frame_index + 1) + 1);
    for (const DemoSpeck& speck : specks) {
        const int32_t jump = kSpeckMinJump + random.Below(kSpeckJumpRange);
        for (int32_t x = speck.x; x < speck.x + speck.length; ++x) {
            const auto ground = static_cast<int32_t>(luma.Get(x, speck.y));
            // With the largest jump, 80, ground 127 rises to 207 and ground 128 falls to 48.
            luma.Set(x, speck.y, static_cast<uint32_t>(ground < kMidLuma ? ground + jump : ground - jump));
        }
    }
}

}  // namespace

VideoFormat DemoFormat() {
    constexpr int32_t kBitDepth = 8;
    constexpr int32_t kHalved = 1;  // 4:2:0: chroma halved both ways
    return VideoFormat{kDemoWidth, kDemoHeight, kBitDepth, kHalved, kHalved, "C420jpeg"};
}

std::string DemoHeaderLine() {
    // Size and chroma tag have to agree with DemoFormat, which describes the same planes. The t in
    // It means top field first, matching RowTime, where the even rows are the earlier ones.
    return "YUV4MPEG2 W" + std::to_string(kDemoWidth) + " H" + std::to_string(kDemoHeight) +
           " F25:1 It A1:1 C420jpeg";
}

bool DemoFrameIsWoven(int32_t frame_index) {
    // Frames 0 to 5 are progressive, 6 to 11 woven, and so on.
    return (frame_index / kFramesPerRun) % 2 == 1;
}

DemoFrame MakeDemoFrame(int32_t frame_index) {
    DemoFrame frame;
    frame.clean = RenderPicture(frame_index);
    frame.specks = PlaceSpecks(frame_index, frame.clean);
    frame.samples = frame.clean;
    DrawSpecks(frame.specks, frame_index, frame.samples);
    return frame;
}

}  // namespace medianfilter::host
