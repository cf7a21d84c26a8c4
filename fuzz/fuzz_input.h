#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace medianfilter::fuzz {

// Reads values from the fuzzer's bytes; past the end every value is zero,
// so any input, however short, makes a whole run.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Exhausted() const { return position_ >= size_; }

    uint32_t Word() { return static_cast<uint32_t>(Half()) | (static_cast<uint32_t>(Half()) << 16); }

    int32_t Range(int32_t low, int32_t high) {
        const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
        const uint32_t offset = span == 0 ? Word() : Word() % span;
        return static_cast<int32_t>(static_cast<uint32_t>(low) + offset);
    }
    bool OneIn(int32_t chances) { return Range(0, chances - 1) == 0; }

    // Any 32-bit value, the ends of the range and the values around zero
    // more often than the rest.
    int32_t AnyInt32() {
        if (OneIn(kExtremeChance)) {
            return kExtremes[static_cast<size_t>(Range(0, static_cast<int32_t>(kExtremes.size()) - 1))];
        }
        return static_cast<int32_t>(Word());
    }
    // Mostly a value the host's control allows; now and then any value.
    int32_t Setting(int32_t low, int32_t high) { return OneIn(kOutOfRangeChance) ? AnyInt32() : Range(low, high); }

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
    static constexpr int32_t kExtremeChance = 4;
    static constexpr int32_t kOutOfRangeChance = 8;
    static constexpr std::array<int32_t, 8> kExtremes = {
        std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1, -2, -1, 0, 1, 2,
        std::numeric_limits<int32_t>::max()};
    static constexpr uint16_t kWideRangeMask = 0xf000;
    static constexpr int32_t kLumaLevelCount = 4;
    static constexpr int16_t kLumaLevels[kLumaLevelCount] = {0, 500, 1500, 4096};

    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint16_t Half() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace medianfilter::fuzz
