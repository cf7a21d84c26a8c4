#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/video_format.h"

namespace medianfilter::host {

// One plane of a raw frame: samples of one or two little-endian bytes, row
// after row with no padding. Sample by sample, for code where clarity
// matters more than speed; the host's conversion works row by row.
template <typename Byte>
class PlaneView {
public:
    PlaneView(Byte* base, int32_t width, int32_t bytes_per_sample)
        : base_(base), width_(width), bytes_per_sample_(bytes_per_sample) {}

    uint32_t Get(int32_t x, int32_t y) const {
        const Byte* sample = At(x, y);
        if (bytes_per_sample_ == 1) {
            return sample[0];
        }
        return static_cast<uint32_t>(sample[0]) | (static_cast<uint32_t>(sample[1]) << kBitsPerByte);
    }

    void Set(int32_t x, int32_t y, uint32_t value) const {
        Byte* sample = At(x, y);
        sample[0] = static_cast<uint8_t>(value);
        if (bytes_per_sample_ == 2) {
            sample[1] = static_cast<uint8_t>(value >> kBitsPerByte);
        }
    }

private:
    static constexpr int32_t kBitsPerByte = 8;

    Byte* At(int32_t x, int32_t y) const {
        const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(x);
        return base_ + index * static_cast<std::size_t>(bytes_per_sample_);
    }

    Byte* base_;
    int32_t width_;
    int32_t bytes_per_sample_;
};

enum class PlaneIndex { kLuma = 0, kCb = 1, kCr = 2, kAlpha = 3 };

// The plane of a frame whose samples (sized FrameBytes(format)) start at base.
// A grey frame has only its luma plane; the alpha plane is only in kYuvAlpha.
template <typename Byte>
PlaneView<Byte> Plane(const VideoFormat& format, Byte* base, PlaneIndex plane) {
    const int32_t bytes = BytesPerSample(format);
    if (plane == PlaneIndex::kLuma) {
        return PlaneView<Byte>(base, format.width, bytes);
    }
    if (plane == PlaneIndex::kAlpha) {
        return PlaneView<Byte>(base + LumaPlaneBytes(format) + 2 * ChromaPlaneBytes(format), format.width, bytes);
    }
    const std::size_t offset =
        LumaPlaneBytes(format) + (plane == PlaneIndex::kCr ? ChromaPlaneBytes(format) : std::size_t{0});
    return PlaneView<Byte>(base + offset, ChromaWidth(format), bytes);
}

}  // namespace medianfilter::host
