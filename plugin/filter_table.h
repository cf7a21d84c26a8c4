#pragma once

#include "plugin/host_records.h"

namespace medianfilter::plugin {

// The filter's static description of itself, the same object at every call.
// It is writable only because a host may fill its own words (+68, +72, +96)
// in this very table instead of a copy; the plug-in never changes it.
FilterTable* TheFilterTable();

}  // namespace medianfilter::plugin
