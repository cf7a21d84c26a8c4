#pragma once

#include "plugin/host_records.h"

namespace medianfilter::plugin {

// The four callbacks the host drives the filter through. Each returns 1.
int32_t MEDIANFILTER_HOST_CALL FilterInit(FilterRecord* ignored);
int32_t MEDIANFILTER_HOST_CALL FilterExit(FilterRecord* ignored);
int32_t MEDIANFILTER_HOST_CALL FilterUpdate(FilterRecord* filter);
int32_t MEDIANFILTER_HOST_CALL FilterProc(FilterRecord* filter, FrameRecord* frame);

}  // namespace medianfilter::plugin
