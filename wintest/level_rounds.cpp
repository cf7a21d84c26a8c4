/*
 * Lists levels as consecutive numbers from 0 to the detected one, and caps the plug-in by writing
 * a level's name into an environment variable, which is then read back.
 */
#include "wintest/level_rounds.h"

#include <cstdlib>
#include <string>

namespace wintest {

std::vector<medianfilter::CpuLevel> LevelsToRun() {
    std::vector<medianfilter::CpuLevel> levels;
    const int32_t detected = static_cast<int32_t>(medianfilter::DetectCpuLevel());
    for (int32_t level = 0; level <= detected; ++level) {
        levels.push_back(static_cast<medianfilter::CpuLevel>(level));
    }
    return levels;
}

bool SetCpuCap(medianfilter::CpuLevel level) {
    const char* name = medianfilter::CpuLevelName(level);
    const std::string assignment = std::string(medianfilter::kCpuCapVariable) + "=" + name;
    _putenv(assignment.c_str());
    return medianfilter::CpuCapFromEnvironment() == level;
}

void ClearCpuCap() {
    const std::string removal = std::string(medianfilter::kCpuCapVariable) + "=";
    // Given nothing after the equals sign, _putenv deletes the variable instead of storing an
    // empty value.
    _putenv(removal.c_str());
}

}  // namespace wintest
