#pragma once

#include <cstdint>

namespace medianfilter::host {

// The cores this process may run on (its affinity mask, as taskset or a
// container sets it), at least 1.
int32_t UsableCores();

}  // namespace medianfilter::host
