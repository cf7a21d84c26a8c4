#pragma once

#include "plugin/host_records.h"

// The library's one exported function, by its undecorated C name. On Windows
// the .def file exports it; elsewhere every other symbol stays hidden.
#if MEDIANFILTER_HOST_TARGET || defined(_WIN32)
#define MEDIANFILTER_EXPORT
#else
#define MEDIANFILTER_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Returns the filter's static table; has no other effect and may be called
// at any time after loading.
MEDIANFILTER_EXPORT MEDIANFILTER_HOST_ENTRY medianfilter::plugin::FilterTable* MEDIANFILTER_HOST_CALL
GetFilterTable();

}
