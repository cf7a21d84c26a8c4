#pragma once

#include <cstddef>
#include <cstdint>

namespace medianfilter::fuzz {

// Reads values from the fuzzer's bytes; past the end every value is zero,
// so any input, however short, makes a whole frame.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    int32_t Range(int32_t low, int32_t high) {
        const uint32_t span = static_cast<uint32_t>(high - low) + 1u;
        return low + static_cast<int32_t>(Word() % span);
    }
    // Lumas are drawn mostly near a few levels so that impulses and combs
    // are common, sometimes from the whole 16-bit range.
    int16_t Luma() {
        const uint16_t raw = Half();
        if ((raw & kWideRangeMask) == kWideRangeMask) {
            return static_cast<int16_t>(raw);
        }
        return static_cast<int16_t>(kLumaLevels[raw % kLumaLevelCount]);
    }
    int16_t Sample() { return static_cast<int16_t>(Half()); }

private:
    static constexpr uint16_t kWideRangeMask = 0xf000;
    static constexpr int32_t kLumaLevelCount = 4;
    static constexpr int16_t kLumaLevels[kLumaLevelCount] = {0, 500, 1500, 4096};

    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint16_t Half() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t Word() { return static_cast<uint32_t>(Half()) | (static_cast<uint32_t>(Half()) << 16); }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace medianfilter::fuzz
