#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "filter/pixel.h"
#include "host/preview_colour.h"

namespace medianfilter::host {

struct SnapshotPanel {
    const Pixel* image;               // with the geometry of the frame
    std::vector<std::string> label;   // lines drawn above the picture
};

// Writes the panels side by side, left to right, as one 8-bit RGB PNG,
// each under a black strip that carries its label. Takes the stream and
// closes it; path names it in messages. Throws HostError when the PNG
// cannot be written.
void WritePanelsPng(std::FILE* file, const std::string& path, const FrameGeometry& geometry,
                    const std::vector<SnapshotPanel>& panels, SampleRange range);

}  // namespace medianfilter::host
