#pragma once

#include <vector>

#include "filter/kernels.h"

namespace wintest {

// The levels this processor runs, scalar first: one round of frame cases
// each.
std::vector<medianfilter::CpuLevel> LevelsToRun();

// Caps the plug-in at `level` from its next FilterInit on. The plug-in reads
// the cap with getenv, from the environment of the C run-time it shares with
// this program (both import msvcrt.dll); that copy follows _putenv, while
// SetEnvironmentVariable changes only the process's block, which the
// run-time copied when it started. Returns whether this program's own
// reading of the cap, through the same run-time, now gives `level`.
bool SetCpuCap(medianfilter::CpuLevel level);

// Removes the cap again.
void ClearCpuCap();

}  // namespace wintest
