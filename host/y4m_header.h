#pragma once

#include <string>

#include "host/video_format.h"

namespace medianfilter::host {

inline constexpr char kY4mMagic[] = "YUV4MPEG2";

// Width or height beyond this is refused while parsing, so that every size
// computed from them fits in 64 bits with room to spare.
inline constexpr int32_t kMaxHeaderDimension = 65536;

struct Y4mHeader {
    VideoFormat format;
    // The header line without its newline. The output repeats it unchanged,
    // so rate, aspect, interlacing and any extension tags go through as they came.
    std::string line;
};

// Throws HostError naming what is wrong: the magic, a missing or malformed
// W or H, a malformed F or A, an unknown interlacing mode or a colourspace
// this host does not take.
Y4mHeader ParseY4mHeader(const std::string& line);

// The colourspaces accepted, for messages and help.
std::string AcceptedColourspaces();

}  // namespace medianfilter::host
