#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filter/pixel.h"
#include "host/sample_conversion.h"
#include "host/video_format.h"

namespace medianfilter::host {

// Brings a raw frame to the filter: one Pixel per luma sample, stride equal
// to width, chroma replicated over the pixels its sample covers; a grey
// frame gets neutral colour. Works row by row into image, which holds
// width * height pixels. When copy is set, each row is also written there
// while it is still in the cache, which costs less than copying the whole
// picture afterwards.
void DecodePictureInto(const VideoFormat& format, const SampleConverter& converter,
                       const std::vector<uint8_t>& samples, Pixel* image, Pixel* copy = nullptr);

// Rows [begin, end) of a frame.
struct RowSpan {
    int32_t begin;
    int32_t end;
};

// Those rows alone, into image, whose first row is rows.begin: for a
// filter that works through a frame band by band.
void DecodeRowsInto(const VideoFormat& format, const SampleConverter& converter, const std::vector<uint8_t>& samples,
                    RowSpan rows, Pixel* image);

// The row kernel that decodes the format's rows in one pass (samples
// straight to pixels), where the converter's level has one and the
// decodings have the divisions it needs; null where rows decode in two
// steps, plane rows first and then interleaved.
PixelRowKernels::DecodeRow OnePassRowDecoding(const VideoFormat& format, const SampleConverter& converter);

// The same into a picture sized to the frame.
template <typename Allocator>
void DecodePicture(const VideoFormat& format, const SampleConverter& converter, const std::vector<uint8_t>& samples,
                   std::vector<Pixel, Allocator>& image, Pixel* copy = nullptr) {
    image.resize(static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height));
    DecodePictureInto(format, converter, samples, image.data(), copy);
}

// Builds the output samples from the filter's result. Wherever the result
// still holds what decoding gave, the input's own sample is kept, so that
// untouched parts of the picture come back bit for bit: a luma sample whose
// pixel kept its luma, a chroma sample whose covered pixels all kept that
// colour difference. Other chroma samples take the rounded average of their
// covered pixels. A grey frame gets its luma plane only; an alpha plane
// passes through as it came.
void EncodePicture(const VideoFormat& format, const SampleConverter& converter,
                   const std::vector<uint8_t>& input_samples, const Pixel* decoded, const Pixel* result,
                   std::vector<uint8_t>& output_samples);

// The same over the input's own samples, which become the output: for a
// caller that needs the input no more, it saves copying the whole frame.
void EncodePictureInPlace(const VideoFormat& format, const SampleConverter& converter, const Pixel* decoded,
                          const Pixel* result, std::vector<uint8_t>& samples);

// Copies every plane's samples of rows [begin, end) (the chroma rows that
// cover them, the alpha plane's rows) from one frame's samples to
// another's of the same format.
void CopyRowSamples(const VideoFormat& format, RowSpan rows, const std::vector<uint8_t>& from,
                    std::vector<uint8_t>& to);

// The same for rows [begin, end) alone, which must start and end at a
// chroma row (or at the frame's end); decoded and result start at
// rows.begin. Encoding a frame's rows band by band gives what encoding it
// whole gives.
void EncodeRowsInPlace(const VideoFormat& format, const SampleConverter& converter, RowSpan rows,
                       const Pixel* decoded, const Pixel* result, std::vector<uint8_t>& samples);

}  // namespace medianfilter::host
