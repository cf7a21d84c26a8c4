#pragma once

namespace medianfilter::host {

// The program's exit statuses, as the help lists them.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRunFailed = 1;
// The customary status for a command line that cannot be used.
inline constexpr int kExitUsage = 2;

}  // namespace medianfilter::host
