#pragma once

#include "host/pixel_rows.h"

namespace medianfilter::host::x86 {

// Each puts the row kernels of one instruction set into the set, over what
// it held; each lives in a file compiled for that instruction set alone and
// is called only when the processor has it.
void InstallPixelRowsSse2(PixelRowKernels& kernels);
void InstallPixelRowsAvx2(PixelRowKernels& kernels);
void InstallPixelDecodeAvx2(PixelRowKernels& kernels);
void InstallPixelDecodeWordsAvx2(PixelRowKernels& kernels);
void InstallPixelDecodeWords444Avx2(PixelRowKernels& kernels);
void InstallPixelEncodeAvx2(PixelRowKernels& kernels);

}  // namespace medianfilter::host::x86
