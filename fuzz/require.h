#pragma once

#include <cstdio>
#include <cstdlib>

namespace medianfilter::fuzz {

// Stops the run, as a finding, with a message naming the broken rule when
// `holds` is false.
inline void Require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check broken: %s\n", rule);
        std::abort();
    }
}

}  // namespace medianfilter::fuzz
