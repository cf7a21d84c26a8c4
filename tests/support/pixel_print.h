#pragma once

#include <ostream>

#include "filter/pixel.h"

namespace medianfilter {

// Found by argument-dependent lookup, so that a failed comparison of pixels
// or of images shows the components instead of raw bytes.
inline void PrintTo(const Pixel& pixel, std::ostream* out) {
    *out << "{y " << pixel.y << ", cb " << pixel.cb << ", cr " << pixel.cr << "}";
}

}  // namespace medianfilter
