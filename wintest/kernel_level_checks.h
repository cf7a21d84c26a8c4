#pragma once

#include "wintest/check_log.h"

namespace wintest {

// The kernels of every level this processor has, as this 32-bit program
// builds them, against the scalar kernels: the table reports the level asked
// for, every median kernel is the level's own, and frames come out bit for
// bit the same, from images that end where readable memory ends.
void RunKernelLevelChecks(CheckLog& log);

}  // namespace wintest
