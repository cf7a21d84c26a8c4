#pragma once

#include <array>
#include <cstdint>

namespace wintest {

// Argument words pushed for every call; a callback reads only its first one
// or two, the rest stand for whatever a host leaves behind them.
inline constexpr std::size_t kCallWords = 4;
using CallWords = std::array<uint32_t, kCallWords>;

struct HostCallResult {
    uint32_t value;
    // How far the callee moved the stack pointer; 0 for cdecl, where the
    // caller removes the arguments.
    int32_t stack_drift;
};

// Calls the function at `function` as the host does: cdecl, the words pushed
// last to first, and a stack aligned to 4 bytes but deliberately not to 16.
HostCallResult CallAsHost(uint32_t function, const CallWords& words);

// The address of a probe that returns how far its own entry stack was off a
// 16-byte boundary: called through CallAsHost it shows the offset that the
// plug-in's functions meet.
uint32_t StackProbeAddress();

}  // namespace wintest
