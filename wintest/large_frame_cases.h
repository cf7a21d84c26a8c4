#pragma once

#include <vector>

#include "wintest/frame_case.h"

namespace wintest {

// HD and UHD frames, which grow the plug-in's buffers, between frames whose
// buffers no 32-bit process can have: those pass through, and the frames
// after them grow the buffers all the same.
std::vector<FrameCase> LargeFrameCases();

}  // namespace wintest
