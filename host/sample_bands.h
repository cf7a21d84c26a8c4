#pragma once

#include <cstdint>
#include <vector>

#include "filter/banded_frame.h"
#include "host/sample_conversion.h"
#include "host/video_format.h"

namespace medianfilter::host {

// A frame's samples as the rows of a frame filtered band by band: each
// band is decoded from the input and its result encoded into the output
// (the input's own samples wherever the filter left them), so that a band
// swept again decodes from an input still whole.
class SampleBands final : public BandedFrameRows {
public:
    // output holds a frame of the same format; it gets every band's rows.
    SampleBands(const VideoFormat& format, const SampleConverter& converter, const std::vector<uint8_t>& input,
                std::vector<uint8_t>& output)
        : format_(format), converter_(converter), input_(input), output_(output) {}

    void Decode(int32_t first, int32_t end, Pixel* rows) override;
    void Take(int32_t first, int32_t end, const Pixel* decoded, const Pixel* result) override;

private:
    const VideoFormat& format_;
    const SampleConverter& converter_;
    const std::vector<uint8_t>& input_;
    std::vector<uint8_t>& output_;
};

}  // namespace medianfilter::host
