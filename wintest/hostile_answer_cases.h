#pragma once

#include <vector>

#include "wintest/frame_case.h"

namespace wintest {

// Frames a careless or hostile host hands over: null neighbours, rows that
// overlap or run backwards, frame numbers at the ends of the 32-bit range.
std::vector<FrameCase> HostileAnswerCases();

}  // namespace wintest
