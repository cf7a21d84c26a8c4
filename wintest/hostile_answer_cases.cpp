/*
 * Builds a table of frames whose host answers or geometries are out of the ordinary, together with
 * what each frame is expected to show. Small helpers fix the content, settings and host behaviour
 * of a group, so that a row names little more than what differs. HostileAnswerCases joins the
 * groups in a fixed order. Nothing is run here; the expectations in the flags are for whoever runs
 * the cases.
 */
#include "wintest/hostile_answer_cases.h"

#include <limits>
#include <utility>

namespace wintest {
namespace {

using namespace medianfilter;

constexpr int32_t kOn = 1;
constexpr int32_t kPreviewing = 0;
constexpr uint32_t kZeroTail = 0;
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

constexpr FrameGeometry kMedium{96, 72, 100};
constexpr int32_t kClipOfFive = 5;

constexpr SettingValues D = kDefaultSettings;
constexpr SettingValues kNeighbours = D.WithCheckbox(kCheckUseNeighbours, kOn);
// Everything that could make a frame ask its host for something.
constexpr SettingValues kAskEverything = kNeighbours.WithCheckbox(kCheckShowJudgement, kOn);

FrameCase Neighbours(const char* name, int32_t frame_index, int32_t frame_count, unsigned exercises,
                     const ClipAnswers& answers) {
    return FrameCase{name,       Content::kImpulses, kMedium,     frame_index, frame_count,
                     kNeighbours, kNeighbours,       kPreviewing, kZeroTail,   exercises,
                     HostBehaviour{answers}};
}

// The withheld number lies inside the clip, so null comes back for a frame that the plug-in may
// rightly ask for.
ClipAnswers Withholding(int32_t frame_number) {
    return ClipAnswers{{frame_number}, OutsideAnswer::kNull};
}

// Any use of the answer for a number outside the clip faults.
ClipAnswers TrapOutside() {
    return ClipAnswers{{}, OutsideAnswer::kTrap};
}

// One null inside the clip is enough for the gate to be expected off. At the ends of the clip one
// neighbour does not exist, yet the gate is expected on: frame 0 of 5 still has frame 1, and frame
// 4 still has frame 3. A clip of one has neither, so there it is off.
std::vector<FrameCase> NullNeighbourCases() {
    return {
        Neighbours("null for the next frame at the first frame", 0, kClipOfFive, kReplacesPixels | kGateOff,
                   Withholding(1)),
        Neighbours("null for the previous frame in the middle", 2, kClipOfFive, kReplacesPixels | kGateOff,
                   Withholding(1)),
        Neighbours("null for the next frame in the middle", 2, kClipOfFive, kReplacesPixels | kGateOff,
                   Withholding(3)),
        Neighbours("null for the previous frame at the last frame", 4, kClipOfFive, kReplacesPixels | kGateOff,
                   Withholding(3)),
        Neighbours("null for the next frame of a clip of two", 0, 2, kReplacesPixels | kGateOff, Withholding(1)),
        Neighbours("faulting answer before the first frame stays unused", 0, kClipOfFive, kGateOn, TrapOutside()),
        Neighbours("faulting answer after the last frame stays unused", 4, kClipOfFive, kGateOn, TrapOutside()),
        Neighbours("faulting answers around a clip of one stay unused", 0, 1, kGateOff, TrapOutside()),
    };
}

// The host's images span exactly what their rows reach; rows that overlap
// or run bottom-up must be refused before anything is read or asked.
FrameCase Refused(const char* name, const FrameGeometry& geometry, std::size_t backed_slots = 0) {
    // Frame 1 of 3 has both neighbours and the settings would ask for them, so a host that is not
    // asked shows that the refusal came first.
    return FrameCase{name,           Content::kImpulses, geometry,    1,         3,
                     kAskEverything, kAskEverything,     kPreviewing, kZeroTail, kPassesThrough | kAsksNothing,
                     HostBehaviour{TrapOutside(), backed_slots}};
}

std::vector<FrameCase> StrideCases() {
    constexpr int32_t kWidth = 96;
    constexpr int32_t kHeight = 72;
    return {
        Refused("stride one below the width", FrameGeometry{kWidth, kHeight, kWidth - 1}),
        Refused("stride 0", FrameGeometry{kWidth, kHeight, 0}),
        Refused("negative stride, rows bottom-up", FrameGeometry{kWidth, kHeight, -(kWidth + 4)}),
        Refused("stride minus the width", FrameGeometry{kWidth, kHeight, -kWidth}),
        Refused("stride at the lowest 32-bit value", FrameGeometry{kWidth, kHeight, kInt32Min}, kWidth),
        {"a good frame after the refused ones", Content::kImpulses, kMedium, 1, 3, kNeighbours, kNeighbours,
         kPreviewing, kZeroTail, kReplacesPixels | kGateOn},
    };
}

// A frame without a pixel goes through the whole sequence, reading nothing:
// its images are empty, so the first byte read faults.
std::vector<FrameCase> NoPixelCases() {
    constexpr int32_t kWidth = 96;
    constexpr int32_t kHeight = 72;
    constexpr int32_t kStride = 100;
    // More than one pass, so that the later passes meet the empty frame too.
    const SettingValues three_passes = kNeighbours.WithSlider(kSliderPasses, 3);
    std::vector<FrameCase> cases;
    for (const auto& [name, geometry] : {std::pair{"width 0", FrameGeometry{0, kHeight, kStride}},
                                         std::pair{"height 0", FrameGeometry{kWidth, 0, kStride}},
                                         std::pair{"negative width", FrameGeometry{-kWidth, kHeight, kStride}},
                                         std::pair{"negative height", FrameGeometry{kWidth, -kHeight, kStride}}}) {
        cases.push_back(FrameCase{name, Content::kFlat, geometry, 1, 3, three_passes, three_passes, kPreviewing,
                                  kZeroTail, kJudgedProgressive, HostBehaviour{TrapOutside()}});
    }
    return cases;
}

// The host is asked for the numbers next to frame_index, wrapped at the ends
// of the range; an answer for a number outside the clip faults if used.
std::vector<FrameCase> ExtremeIndexCases() {
    // Next to the lowest value come the highest and the lowest plus one, both outside the clip.
    // The longest clip has frames 0 to 2147483646, so index 2147483646 keeps its previous frame
    // inside, and the highest index has the clip's last frame before it; these two rows expect the
    // gate on. Counts of 0 or below have no frame inside, so there the gate is off.
    return {
        Neighbours("frame_index at the lowest value", kInt32Min, 1, kGateOff, TrapOutside()),
        Neighbours("frame_index at the lowest value, longest clip", kInt32Min, kInt32Max, kGateOff, TrapOutside()),
        Neighbours("frame_index one above the lowest value", kInt32Min + 1, kInt32Max, kGateOff, TrapOutside()),
        Neighbours("frame_index at the last frame of the longest clip", kInt32Max - 1, kInt32Max, kGateOn,
                   TrapOutside()),
        Neighbours("frame_index at the highest value, past the longest clip", kInt32Max, kInt32Max, kGateOn,
                   TrapOutside()),
        Neighbours("frame_index at the highest value, clip of one", kInt32Max, 1, kGateOff, TrapOutside()),
        Neighbours("frame_count at the lowest value", 0, kInt32Min, kGateOff, TrapOutside()),
        Neighbours("frame_count 0", 0, 0, kGateOff, TrapOutside()),
    };
}

}  // namespace

std::vector<FrameCase> HostileAnswerCases() {
    std::vector<FrameCase> cases = NullNeighbourCases();
    for (const auto& more : {StrideCases(), NoPixelCases(), ExtremeIndexCases()}) {
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

}  // namespace wintest
