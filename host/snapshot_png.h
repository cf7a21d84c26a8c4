#pragma once

#include <string>
#include <vector>

#include "filter/pixel.h"

namespace medianfilter::host {

// Writes the images side by side, left to right, as one 8-bit RGB PNG.
// Every image has the geometry given. Throws HostError when the file cannot
// be written.
void WritePanelsPng(const std::string& path, const FrameGeometry& geometry, const std::vector<const Pixel*>& panels);

}  // namespace medianfilter::host
