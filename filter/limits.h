#pragma once

#include <cstdint>

namespace medianfilter {

// The column buffers hold one entry per row, so no frame may be taller.
inline constexpr int32_t kMaxRows = 580;

// Slots of the comb map: 860 pixels of stride by 580 rows.
inline constexpr int32_t kCombMapSlots = 498800;

// The judgement display is red-tinted through this colour difference.
inline constexpr int16_t kInterlacedDisplayCr = 2047;

}  // namespace medianfilter
