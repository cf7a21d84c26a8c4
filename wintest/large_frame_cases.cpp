#include "wintest/large_frame_cases.h"

namespace wintest {
namespace {

using namespace medianfilter;

constexpr int32_t kOn = 1;
constexpr int32_t kOff = 0;
constexpr int32_t kPreviewing = 0;
constexpr uint32_t kZeroTail = 0;
constexpr uint32_t kJunkTail = 0xDEADBEEF;

constexpr FrameGeometry k720p{1280, 720, 1280};
constexpr FrameGeometry k1080{1920, 1080, 1936};
constexpr FrameGeometry kOddHd{1917, 1083, 1925};
// The largest frame the 32-bit plug-in is built for.
constexpr FrameGeometry kUhd{4096, 2304, 4100};

// Only the first pixels of frames that large exist in this host: the
// plug-in has to refuse them without reading.
constexpr std::size_t kBackedSlots = 64;
// Column buffers for 2^30 rows need more than 4 GB.
constexpr FrameGeometry kRowsBeyondMemory{1, 1 << 30, 1};
// Rows that fit, but a row scratch for 2^27 columns needs 4 GB.
constexpr FrameGeometry kColumnsBeyondMemory{1 << 27, 1000, 1 << 27};
// Two rows that fit, but rows 0x30000000 pixels apart: a comb map of more
// than 4 GB.
constexpr FrameGeometry kCombMapBeyondMemory{1, 2, 0x30000000};

constexpr SettingValues D = kDefaultSettings;
constexpr SettingValues kNeighbours = D.WithCheckbox(kCheckUseNeighbours, kOn);
constexpr SettingValues kDisplay = D.WithCheckbox(kCheckShowJudgement, kOn);
constexpr SettingValues kEverything = kNeighbours.WithCheckbox(kCheckShowJudgement, kOn);
constexpr SettingValues kGatedSquareFivePasses =
    kNeighbours.WithCheckbox(kCheckWindow3x3, kOn).WithSlider(kSliderPasses, 5);
constexpr SettingValues kInterlaceOffTwoPasses =
    D.WithCheckbox(kCheckInterlace, kOff).WithSlider(kSliderPasses, 2);

FrameCase Large(const char* name, Content content, const FrameGeometry& geometry, int32_t frame_index,
                int32_t frame_count, const SettingValues& settings, unsigned exercises) {
    return FrameCase{name,     content,     geometry,  frame_index, frame_count,
                     settings, settings,    kPreviewing, kZeroTail, exercises};
}

// Nothing may be read of it, nor asked for it.
FrameCase BeyondMemory(const char* name, const FrameGeometry& geometry) {
    return FrameCase{name,        Content::kImpulses, geometry,  1,
                     3,           kEverything,        kEverything, kPreviewing,
                     kJunkTail,   kPassesThrough | kAsksNothing, HostBehaviour{{}, kBackedSlots}};
}

}  // namespace

std::vector<FrameCase> LargeFrameCases() {
    return {
        BeyondMemory("2^30 rows: no column buffers to be had", kRowsBeyondMemory),
        Large("1280x720 after a failed growth: progressive impulses", Content::kImpulses, k720p, 0, 1, D,
              kReplacesPixels | kJudgedProgressive),
        Large("1280x720 woven with impulses, temporal gate", Content::kWovenImpulses, k720p, 1, 3, kNeighbours,
              kReplacesPixels | kJudgedInterlaced | kGateOn),
        BeyondMemory("2^27 columns: no row scratch to be had", kColumnsBeyondMemory),
        Large("1920x1080 woven with impulses after a failed growth: field mode", Content::kWovenImpulses, k1080, 0,
              1, D, kReplacesPixels | kJudgedInterlaced),
        Large("1920x1080 woven with impulses, 3x3, five passes, temporal gate", Content::kWovenImpulses, k1080, 1,
              3, kGatedSquareFivePasses, kReplacesPixels | kJudgedInterlaced | kGateOn),
        Large("1917x1083 impulses, interlace off, two passes", Content::kImpulses, kOddHd, 0, 1,
              kInterlaceOffTwoPasses, kReplacesPixels | kNotJudged),
        {"display wanted, but no comb map to be had", Content::kImpulses, kCombMapBeyondMemory, 1, 3, kEverything,
         kEverything, kPreviewing, kZeroTail, kPassesThrough, HostBehaviour{{}, kCombMapBeyondMemory.width}},
        Large("1920x1080 display after a missing comb map", Content::kWoven, k1080, 0, 1, kDisplay,
              kShowsDisplay | kJudgedInterlaced),
        Large("4096x2304 woven with impulses, defaults", Content::kWovenImpulses, kUhd, 0, 1, D,
              kReplacesPixels | kJudgedInterlaced),
        Large("4096x2304 display", Content::kWoven, kUhd, 0, 1, kDisplay, kShowsDisplay | kJudgedInterlaced),
    };
}

}  // namespace wintest
