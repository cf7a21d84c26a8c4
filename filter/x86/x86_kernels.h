#pragma once

#include "filter/kernels.h"

namespace medianfilter::x86 {

// Each installs the kernels of one instruction set into the table, over
// whatever the table held. Each lives in a file compiled for that
// instruction set alone, and is called only when the processor has it.
void InstallMedianPassSse2(KernelTable& table);
void InstallMedianPassAvx2(KernelTable& table);
void InstallCombCountSse2(KernelTable& table);
void InstallCombCountAvx2(KernelTable& table);
void InstallCountAndPassSse2(KernelTable& table);
void InstallCountAndPassAvx2(KernelTable& table);
void InstallBobAndPassSse2(KernelTable& table);
void InstallBobAndPassAvx2(KernelTable& table);

// The best level this processor and its operating system run.
CpuLevel DetectCpuLevel();

}  // namespace medianfilter::x86
