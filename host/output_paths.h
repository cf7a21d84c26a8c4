#pragma once

#include "host/options.h"

namespace medianfilter::host {

// Checks, before anything is read or written, that the run can write what
// it is asked to without destroying anything it was not asked to: no two of
// the output, the statistics file and the snapshots name the same file
// (UsageError), none of them is the input (UsageError), and with
// --no-overwrite none of them exists yet (HostError). Standard input must
// not be a terminal when it is the input (HostError).
void CheckRunPaths(const HostOptions& options);

}  // namespace medianfilter::host
