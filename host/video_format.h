#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace medianfilter::host {

// Which planes a frame carries after its luma plane.
enum class PlaneSet {
    kYuv,       // Cb and Cr
    kYuvAlpha,  // Cb, Cr and an alpha plane the size of luma, passed through untouched
    kGrey,      // none: the filter sees neutral colour, and only luma is written back
};

// The picture layout of a YUV4MPEG2 stream: planes in stream order, luma
// first, each sample one byte (8 bits) or two little-endian bytes (9 to 16
// bits).
struct VideoFormat {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bit_depth = 8;
    // log2 of the horizontal and vertical chroma subsampling: 4:2:0 is 1/1,
    // 4:2:2 is 1/0, 4:4:4 is 0/0, 4:1:1 is 2/0.
    int32_t chroma_shift_x = 0;
    int32_t chroma_shift_y = 0;
    std::string colourspace;  // the header's C tag as it came, for messages
    PlaneSet planes = PlaneSet::kYuv;
};

bool HasChroma(const VideoFormat& format);
int32_t BytesPerSample(const VideoFormat& format);
int32_t ChromaWidth(const VideoFormat& format);
int32_t ChromaHeight(const VideoFormat& format);
std::size_t LumaPlaneBytes(const VideoFormat& format);
// Zero for grey.
std::size_t ChromaPlaneBytes(const VideoFormat& format);
std::size_t FrameBytes(const VideoFormat& format);

}  // namespace medianfilter::host
