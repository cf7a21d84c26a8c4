#pragma once

#include "plugin/host_records.h"

namespace medianfilter::plugin {

// The four callbacks the host drives the filter through. Each returns 1.
MEDIANFILTER_HOST_ENTRY int32_t MEDIANFILTER_HOST_CALL FilterInit(FilterRecord* ignored);
MEDIANFILTER_HOST_ENTRY int32_t MEDIANFILTER_HOST_CALL FilterExit(FilterRecord* ignored);
MEDIANFILTER_HOST_ENTRY int32_t MEDIANFILTER_HOST_CALL FilterUpdate(FilterRecord* filter);
MEDIANFILTER_HOST_ENTRY int32_t MEDIANFILTER_HOST_CALL FilterProc(FilterRecord* filter, FrameRecord* frame);

}  // namespace medianfilter::plugin
