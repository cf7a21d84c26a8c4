#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/video_format.h"

namespace medianfilter::host {

// The built-in sample clip: a panning texture, a fixed block pattern and two
// objects in motion, with scattered dropout specks. Some frames are woven
// from two fields of the moving picture, the others progressive.
inline constexpr int32_t kDemoWidth = 320;
inline constexpr int32_t kDemoHeight = 240;
inline constexpr int32_t kDemoFrameCount = 24;

// A speck: a short run of one row whose luma jumps away from the picture.
struct DemoSpeck {
    int32_t x;
    int32_t y;
    int32_t length;
};

struct DemoFrame {
    std::vector<uint8_t> clean;    // the picture without specks, 8-bit 4:2:0 planes
    std::vector<uint8_t> samples;  // the same with the specks
    std::vector<DemoSpeck> specks;
};

VideoFormat DemoFormat();
std::string DemoHeaderLine();
bool DemoFrameIsWoven(int32_t frame_index);

// The same index always gives the same frame.
DemoFrame MakeDemoFrame(int32_t frame_index);

}  // namespace medianfilter::host
