/*
 * Derives plane and frame sizes in bytes from a VideoFormat. FrameBytes adds up the planes, each
 * computed from its dimensions and the bytes per sample.
 */
#include "host/video_format.h"

namespace medianfilter::host {
namespace {

constexpr int32_t kBitsPerByte = 8;
constexpr std::size_t kChromaPlanes = 2;

// Divides by 2^shift, rounding up: 719 at shift 2 gives 722 >> 2 = 180.
int32_t SubsampledSize(int32_t size, int32_t shift) {
    // A partly covered last chroma sample still takes a whole slot.
    return (size + (1 << shift) - 1) >> shift;
}

}  // namespace

bool HasChroma(const VideoFormat& format) {
    return format.planes != PlaneSet::kGrey;
}

int32_t BytesPerSample(const VideoFormat& format) {
    return format.bit_depth > kBitsPerByte ? 2 : 1;
}

int32_t ChromaWidth(const VideoFormat& format) {
    return SubsampledSize(format.width, format.chroma_shift_x);
}

int32_t ChromaHeight(const VideoFormat& format) {
    return SubsampledSize(format.height, format.chroma_shift_y);
}

// The header parser bounds width and height, so these products cannot overflow.
std::size_t LumaPlaneBytes(const VideoFormat& format) {
    // Each factor is widened before multiplying, so the product is not formed in 32-bit int.
    return static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height) *
           static_cast<std::size_t>(BytesPerSample(format));
}

std::size_t ChromaPlaneBytes(const VideoFormat& format) {
    // Needed because the chroma dimensions ignore planes and would give a non-zero size for grey.
    if (!HasChroma(format)) {
        return 0;
    }
    return static_cast<std::size_t>(ChromaWidth(format)) * static_cast<std::size_t>(ChromaHeight(format)) *
           static_cast<std::size_t>(BytesPerSample(format));
}

// For 8-bit 4:2:0 at 720 x 576 this is 414720 + 2 * 103680 = 622080.
std::size_t FrameBytes(const VideoFormat& format) {
    const std::size_t alpha = format.planes == PlaneSet::kYuvAlpha ? LumaPlaneBytes(format) : 0;
    return LumaPlaneBytes(format) + kChromaPlanes * ChromaPlaneBytes(format) + alpha;
}

}  // namespace medianfilter::host
