#pragma once

#include "wintest/check_log.h"
#include "wintest/plugin_library.h"

namespace wintest {

// FilterInit, frames before the first FilterUpdate, the library's own table
// used as the FilterRecord, and FilterExit, on a library loaded just before.
void RunLifecycleChecks(const PluginLibrary& plugin, CheckLog& log);

}  // namespace wintest
