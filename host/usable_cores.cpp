#include "host/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace medianfilter::host {

int32_t UsableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::max(1, CPU_COUNT(&allowed));
    }
    return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

}  // namespace medianfilter::host
