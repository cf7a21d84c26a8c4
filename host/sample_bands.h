#pragma once

#include <cstdint>
#include <vector>

#include "filter/banded_frame.h"
#include "host/sample_conversion.h"
#include "host/video_format.h"

namespace medianfilter::host {

// A frame's samples as the rows of a frame filtered band by band: each
// band is decoded from them and its result encoded back over them, so that
// untouched samples come back bit for bit as with a whole picture.
class SampleBands final : public BandedFrameRows {
public:
    SampleBands(const VideoFormat& format, const SampleConverter& converter, std::vector<uint8_t>& samples)
        : format_(format), converter_(converter), samples_(samples) {}

    void Decode(int32_t first, int32_t end, Pixel* rows) override;
    void Take(int32_t first, int32_t end, const Pixel* decoded, const Pixel* result) override;

private:
    const VideoFormat& format_;
    const SampleConverter& converter_;
    std::vector<uint8_t>& samples_;
};

}  // namespace medianfilter::host
