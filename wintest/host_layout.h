#pragma once

// The host's records as this host lays them out: runs of little-endian
// 32-bit words at fixed byte offsets. Deliberately independent of the
// plug-in's own declarations, so a layout fault on either side shows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wintest {

static_assert(sizeof(void*) == 4, "the host's records hold 32-bit addresses");

inline constexpr std::size_t kWordBytes = 4;

namespace table {
inline constexpr std::size_t kWords = 35;
inline constexpr std::size_t kBytes = kWords * kWordBytes;

inline constexpr std::size_t kTableFlags = 0;
inline constexpr std::size_t kDisplayName = 12;
inline constexpr std::size_t kSliderCount = 16;
inline constexpr std::size_t kSliderLabels = 20;
inline constexpr std::size_t kSliderDefaults = 24;
inline constexpr std::size_t kSliderMinimums = 28;
inline constexpr std::size_t kSliderMaximums = 32;
inline constexpr std::size_t kCheckboxCount = 36;
inline constexpr std::size_t kCheckboxLabels = 40;
inline constexpr std::size_t kCheckboxDefaults = 44;
inline constexpr std::size_t kProcCallback = 48;
inline constexpr std::size_t kInitCallback = 52;
inline constexpr std::size_t kExitCallback = 56;
inline constexpr std::size_t kUpdateCallback = 60;
inline constexpr std::size_t kSliderValues = 68;
inline constexpr std::size_t kCheckboxValues = 72;
inline constexpr std::size_t kInfoText = 84;
inline constexpr std::size_t kHostServices = 96;

// Words the plug-in publishes as 0 and never reads: +4, +8, +64, +76, +80,
// +88, +92 and the ten words from +100.
inline constexpr std::size_t kFirstTailWord = 100;
inline constexpr std::size_t kTailWords = 10;
inline constexpr std::array<std::size_t, 17> kZeroWords = {4,   8,   64,  76,  80,  88,  92,  100, 104,
                                                            108, 112, 116, 120, 124, 128, 132, 136};
// Filled by the host in its FilterRecord; 0 in the library's own table.
inline constexpr std::array<std::size_t, 3> kHostWords = {kSliderValues, kCheckboxValues, kHostServices};
}  // namespace table

namespace frame {
inline constexpr std::size_t kBytes = 64;
inline constexpr std::size_t kCurrentImage = 4;
inline constexpr std::size_t kWorkImage = 8;
inline constexpr std::size_t kWidth = 12;
inline constexpr std::size_t kHeight = 16;
inline constexpr std::size_t kStride = 20;
inline constexpr std::size_t kFrameIndex = 28;
inline constexpr std::size_t kFrameCount = 32;
inline constexpr std::size_t kEditHandle = 60;
}  // namespace frame

namespace services {
inline constexpr std::size_t kEntries = 6;
inline constexpr std::size_t kBytes = kEntries * kWordBytes;
inline constexpr std::size_t kGetFrameImage = 4;
inline constexpr std::size_t kIsWritingOutput = 20;
}  // namespace services

inline uint32_t ReadWord(const void* record, std::size_t offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(record) + offset, kWordBytes);
    return word;
}

inline void WriteWord(void* record, std::size_t offset, uint32_t word) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &word, kWordBytes);
}

template <typename T>
uint32_t AddressWord(T* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

template <typename T>
T* WordAddress(uint32_t word) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

}  // namespace wintest
