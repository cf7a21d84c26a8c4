/*
 * Turns the fuzzer's bytes into what one frame needs from its host: settings, size and stride,
 * clip position and the host's answers. Every draw takes its bytes from the same FuzzInput, so the
 * order of the calls decides what a saved input means; reordering them changes what a corpus file
 * replays. The geometry is drawn on its own and handed to DrawFramePlan, which adds the rest. Once
 * the bytes run out, Range returns its low end.
 */
#include "fuzz/frame_plan.h"

#include <limits>

namespace medianfilter::fuzz {
namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// More passes only repeat what five do; a huge count would only take time.
constexpr int32_t kMaxFuzzPasses = 7;

constexpr int32_t kMaxSmallWidth = 64;
constexpr int32_t kMaxSmallHeight = 40;
constexpr int32_t kHdWidth = 1920;
constexpr int32_t kHdHeight = 1080;
constexpr int32_t kMaxStripWidth = 8192;
constexpr int32_t kMaxStripHeight = 4320;
constexpr int32_t kStripThickness = 6;
// The rows the plug-in prepares for when it starts; taller frames grow it.
constexpr int32_t kInitialRows = 580;
constexpr int32_t kInitialRowsSpan = 4;
constexpr int32_t kNarrowWidth = 24;
constexpr int32_t kMaxStridePadding = 4;
constexpr int32_t kMaxWideStridePadding = 70;

// kSmall must stay last, because DrawGeometryKind casts a choice below it straight to a kind.
enum GeometryKind : int32_t { kWideStrip, kTallStrip, kUpToHd, kNearInitialRows, kSmall };
constexpr int32_t kGeometryChoices = 64;

GeometryKind DrawGeometryKind(FuzzInput& input) {
    const int32_t choice = input.Range(0, kGeometryChoices - 1);
    if (choice < kSmall) {
        return static_cast<GeometryKind>(choice);
    }
    // Of the 64 choices, 0 to 3 name a kind directly, 4 to 7 add to kNearInitialRows and the other
    // 56 give kSmall.
    return choice < 8 ? kNearInitialRows : kSmall;
}

// For width 10 the fixed cases give 9, 0, -10 and the lowest int32, and the default draws up to 9.
// For width 0 two of them give stride 0, which is not short.
int32_t DrawShortStride(FuzzInput& input, int32_t width) {
    switch (input.Range(0, 4)) {
        case 0: return width - 1;
        case 1: return 0;
        case 2: return -width;
        case 3: return kInt32Min;
        default: return input.Range(kInt32Min, width - 1);
    }
}

int32_t DrawStride(FuzzInput& input, int32_t width) {
    constexpr int32_t kShortStrideChance = 12;
    constexpr int32_t kWidePaddingChance = 16;
    if (input.OneIn(kShortStrideChance)) {
        return DrawShortStride(input, width);
    }
    return width + input.Range(0, input.OneIn(kWidePaddingChance) ? kMaxWideStridePadding : kMaxStridePadding);
}

int32_t DrawPasses(FuzzInput& input) {
    constexpr int32_t kUnusualChance = 8;
    if (!input.OneIn(kUnusualChance)) {
        return input.Range(kSliders[kSliderPasses].minimum, kSliders[kSliderPasses].maximum);
    }
    // Setting could return a huge count through AnyInt32, so unusual counts are drawn here: half
    // from zero downwards, half from 0 to kMaxFuzzPasses.
    return input.OneIn(2) ? input.Range(kInt32Min, 0) : input.Range(0, kMaxFuzzPasses);
}

int32_t DrawCheckbox(FuzzInput& input) {
    constexpr int32_t kUnusualChance = 8;
    return input.OneIn(kUnusualChance) ? input.AnyInt32() : input.Range(kCheckboxOff, kCheckboxOn);
}

}  // namespace

FilterSettings DrawSettings(FuzzInput& input) {
    FilterSettings settings;
    for (int32_t i = 0; i < kSliderCount; ++i) {
        const SliderSetting& slider = kSliders[static_cast<std::size_t>(i)];
        settings.slider_values[static_cast<std::size_t>(i)] =
            i == kSliderPasses ? DrawPasses(input) : input.Setting(slider.minimum, slider.maximum);
    }
    for (int32_t& value : settings.checkbox_values) {
        value = DrawCheckbox(input);
    }
    return settings;
}

FrameGeometry DrawGeometry(FuzzInput& input) {
    int32_t width = 0;
    int32_t height = 0;
    switch (DrawGeometryKind(input)) {
        case kWideStrip:
            width = input.Range(kHdWidth + 1, kMaxStripWidth);
            height = input.Range(1, kStripThickness);
            break;
        case kTallStrip:
            width = input.Range(1, kStripThickness);
            height = input.Range(kHdHeight + 1, kMaxStripHeight);
            break;
        case kUpToHd:
            width = input.Range(0, kHdWidth);
            height = input.Range(0, kHdHeight);
            break;
        case kNearInitialRows:
            width = input.Range(0, kNarrowWidth);
            // Heights from 576 to 584 fall on both sides of the prepared 580 rows, so some frames
            // fit and some force growth.
            height = input.Range(kInitialRows - kInitialRowsSpan, kInitialRows + kInitialRowsSpan);
            break;
        case kSmall:
            width = input.Range(0, kMaxSmallWidth);
            height = input.Range(0, kMaxSmallHeight);
            break;
    }
    // The stride comes last because its range depends on the width just drawn.
    return FrameGeometry{width, height, DrawStride(input, width)};
}

ClipPosition DrawClipPosition(FuzzInput& input) {
    constexpr int32_t kMaxShortClip = 4;
    int32_t count = 0;
    switch (input.Range(0, 3)) {
        case 0: count = input.AnyInt32(); break;
        case 1: count = kInt32Max; break;
        default: count = input.Range(1, kMaxShortClip); break;
    }
    // Subtracting as unsigned lets the lowest int32 wrap to the highest; the signed subtraction
    // would overflow, which is undefined.
    const auto last = static_cast<int32_t>(static_cast<uint32_t>(count) - 1u);
    int32_t index = 0;
    switch (input.Range(0, 5)) {
        case 0: index = 0; break;
        case 1: index = last; break;
        case 2: index = count; break;
        case 3: index = input.AnyInt32(); break;
        // A count of 3 gives 0 to 2. A count of zero or less has no inside, and last would not be
        // a usable upper bound, so any value is taken.
        default: index = count > 0 ? input.Range(0, last) : input.AnyInt32(); break;
    }
    return ClipPosition{index, count};
}

FramePlan DrawFramePlan(FuzzInput& input, const FrameGeometry& geometry) {
    FramePlan plan{};
    plan.geometry = geometry;
    plan.position = DrawClipPosition(input);
    plan.writing_answer = input.OneIn(4) ? input.AnyInt32() : input.Range(0, 2);
    for (Answer& answer : plan.answers) {
        // The cast is valid because the Answer values run from 0 to kAnswerCount - 1 without gaps.
        answer = static_cast<Answer>(input.Range(0, kAnswerCount - 1));
    }
    // The three compared_ values later index the kernel tables' median_pass array, so each range
    // must stop one below its count.
    plan.compared_window = static_cast<MedianWindow>(input.Range(0, kMedianWindowCount - 1));
    plan.compared_rows = static_cast<PassRows>(input.Range(0, kPassRowsCount - 1));
    plan.compared_gate = static_cast<TemporalGate>(input.Range(0, kTemporalGateCount - 1));
    return plan;
}

}  // namespace medianfilter::fuzz
