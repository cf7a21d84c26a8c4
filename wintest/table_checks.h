#pragma once

#include "wintest/check_log.h"
#include "wintest/plugin_library.h"

namespace wintest {

// The table as the host reads it: every word, text, label and array.
void RunTableChecks(const PluginLibrary& plugin, CheckLog& log);

}  // namespace wintest
