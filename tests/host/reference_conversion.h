#pragma once

#include <cstdint>
#include <vector>

#include "filter/pixel.h"
#include "host/sample_conversion.h"
#include "host/video_format.h"

namespace medianfilter::host::testing {

// The host's first conversion, sample by sample through PlaneView: the
// reference the row-by-row conversion must match bit for bit.

// Brings a raw frame to the filter: one Pixel per luma sample, stride equal
// to width, chroma replicated over the pixels its sample covers (zero for grey).
void ReferenceDecodePicture(const VideoFormat& format, const SampleConverter& converter, const std::vector<uint8_t>& samples,
                   std::vector<Pixel>& image);

// Builds the output samples from the filter's result. Wherever the result
// still holds what decoding gave, the input's own sample is kept, so that
// untouched parts of the picture come back bit for bit: a luma sample whose
// pixel kept its luma, a chroma sample whose covered pixels all kept that
// colour difference. Other chroma samples take the rounded average of their
// covered pixels.
void ReferenceEncodePicture(const VideoFormat& format, const SampleConverter& converter,
                   const std::vector<uint8_t>& input_samples, const Pixel* decoded, const Pixel* result,
                   std::vector<uint8_t>& output_samples);

}  // namespace medianfilter::host::testing
