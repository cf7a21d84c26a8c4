#pragma once

#include "wintest/check_log.h"
#include "wintest/plugin_library.h"

namespace wintest {

// Frames of every kind under many settings, each compared with the
// reference. Needs FilterInit to have run.
void RunFrameCases(const PluginLibrary& plugin, CheckLog& log);

}  // namespace wintest
