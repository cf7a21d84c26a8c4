#pragma once

#include <cstdint>

namespace medianfilter {

// 2 * centre - above - below, reduced modulo 2^16 and read back as a signed
// 16-bit number: the filter's definition, overflow included.
inline int16_t SecondDifference(int16_t above, int16_t centre, int16_t below) {
    const int32_t full = 2 * static_cast<int32_t>(centre) - above - below;
    return static_cast<int16_t>(static_cast<uint16_t>(full));
}

// Magnitude at full width: the magnitude of -32768 is 32768.
inline int32_t Magnitude(int16_t value) {
    return value < 0 ? -static_cast<int32_t>(value) : value;
}

// The magnitude narrowed back to 16 bits, as the comb counts compare it
// with their level: -32768 stays negative and is never counted.
inline int16_t CountedMagnitude(int16_t value) {
    return static_cast<int16_t>(Magnitude(value));
}

// Above, centre and below alternate in sign; a zero never passes.
inline bool Alternates(int16_t above, int16_t centre, int16_t below) {
    return (above < 0 && centre > 0 && below < 0) || (above > 0 && centre < 0 && below > 0);
}

}  // namespace medianfilter
