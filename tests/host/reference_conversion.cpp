/*
 * Converts raw frames to the filter's pixels and back with plain loops over single samples.
 * Decoding turns each luma sample into one pixel's y and copies each converted chroma sample to
 * all the pixels it covers. Encoding starts from a copy of the input and overwrites only samples
 * whose pixels differ between the decoded and the filtered image, so both images must belong to
 * that same input frame. Both directions take their chroma blocks from Covered, which keeps
 * replication and averaging over the same pixels.
 */
#include "tests/host/reference_conversion.h"

#include <algorithm>
#include <stdexcept>

#include "host/sample_planes.h"

namespace medianfilter::host::testing {
namespace {

using ColourDifference = int16_t Pixel::*;

// Rows follow each other without padding. Both factors are widened before the multiplication, so a
// large picture cannot overflow 32 bits.
std::size_t PixelAt(const VideoFormat& format, int32_t x, int32_t y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(format.width) + static_cast<std::size_t>(x);
}

// The pixels one chroma sample covers; the last ones may hang over the edge.
struct CoveredPixels {
    int32_t x_begin, x_end, y_begin, y_end;
};

// The end bounds are exclusive and clipped to the picture. With width 33 and a horizontal shift of
// 1, chroma column 16 starts at 32 and would end at 34, but is cut to 33, so it covers one column.
CoveredPixels Covered(const VideoFormat& format, int32_t chroma_x, int32_t chroma_y) {
    const int32_t x_begin = chroma_x << format.chroma_shift_x;
    const int32_t y_begin = chroma_y << format.chroma_shift_y;
    return CoveredPixels{x_begin, std::min(format.width, x_begin + (1 << format.chroma_shift_x)), y_begin,
                         std::min(format.height, y_begin + (1 << format.chroma_shift_y))};
}

void DecodeLuma(const VideoFormat& format, const SampleConverter& converter, const uint8_t* samples,
                std::vector<Pixel>& image) {
    const PlaneView<const uint8_t> luma = Plane(format, samples, PlaneIndex::kLuma);
    for (int32_t y = 0; y < format.height; ++y) {
        for (int32_t x = 0; x < format.width; ++x) {
            image[PixelAt(format, x, y)].y = converter.LumaToFilter(luma.Get(x, y));
        }
    }
}

// The member pointer selects which colour difference is filled, so it must match plane_index: the
// Cb plane with &Pixel::cb, the Cr plane with &Pixel::cr.
void DecodeChroma(const VideoFormat& format, const SampleConverter& converter, const uint8_t* samples,
                  PlaneIndex plane_index, ColourDifference component, std::vector<Pixel>& image) {
    const PlaneView<const uint8_t> plane = Plane(format, samples, plane_index);
    for (int32_t cy = 0; cy < ChromaHeight(format); ++cy) {
        for (int32_t cx = 0; cx < ChromaWidth(format); ++cx) {
            const int16_t value = converter.ChromaToFilter(plane.Get(cx, cy));
            const CoveredPixels covered = Covered(format, cx, cy);
            for (int32_t y = covered.y_begin; y < covered.y_end; ++y) {
                for (int32_t x = covered.x_begin; x < covered.x_end; ++x) {
                    image[PixelAt(format, x, y)].*component = value;
                }
            }
        }
    }
}

void EncodeLuma(const VideoFormat& format, const SampleConverter& converter, const Pixel* decoded,
                const Pixel* result, uint8_t* samples) {
    const PlaneView<uint8_t> luma = Plane(format, samples, PlaneIndex::kLuma);
    for (int32_t y = 0; y < format.height; ++y) {
        for (int32_t x = 0; x < format.width; ++x) {
            const std::size_t index = PixelAt(format, x, y);
            // An unchanged pixel is skipped because converting back can lose detail: at 16 bits
            // several samples share one filter value, and only the copied input still holds the
            // exact one.
            if (result[index].y != decoded[index].y) {
                luma.Set(x, y, converter.LumaFromFilter(result[index].y));
            }
        }
    }
}

// Returns whether any covered pixel changed, and their sum in *sum.
bool SumIfChanged(const VideoFormat& format, const CoveredPixels& covered, ColourDifference component,
                  const Pixel* decoded, const Pixel* result, int64_t* sum) {
    bool changed = false;
    *sum = 0;
    for (int32_t y = covered.y_begin; y < covered.y_end; ++y) {
        for (int32_t x = covered.x_begin; x < covered.x_end; ++x) {
            const std::size_t index = PixelAt(format, x, y);
            // One changed pixel is enough to mark the block, but the loop runs on, since the
            // average needs the sum of every covered pixel, changed or not.
            changed = changed || result[index].*component != decoded[index].*component;
            *sum += result[index].*component;
        }
    }
    return changed;
}

void EncodeChroma(const VideoFormat& format, const SampleConverter& converter, PlaneIndex plane_index,
                  ColourDifference component, const Pixel* decoded, const Pixel* result, uint8_t* samples) {
    const PlaneView<uint8_t> plane = Plane(format, samples, plane_index);
    for (int32_t cy = 0; cy < ChromaHeight(format); ++cy) {
        for (int32_t cx = 0; cx < ChromaWidth(format); ++cx) {
            const CoveredPixels covered = Covered(format, cx, cy);
            int64_t sum = 0;
            if (SumIfChanged(format, covered, component, decoded, result, &sum)) {
                // The count comes from the clipped bounds, so edge blocks are averaged over real
                // pixels only. Four values 10, 10, 10 and 13 sum to 43, and 43 / 4 rounds to 11.
                const int64_t count = int64_t{covered.x_end - covered.x_begin} * (covered.y_end - covered.y_begin);
                plane.Set(cx, cy, converter.ChromaFromFilter(static_cast<int32_t>(DivideRounded(sum, count))));
            }
        }
    }
}

// Called before any plane is addressed through a raw pointer. The size must match exactly, so a
// longer buffer is refused as well as a short one.
void RequireWholeFrame(const VideoFormat& format, const std::vector<uint8_t>& samples) {
    if (samples.size() != FrameBytes(format)) {
        throw std::invalid_argument("picture conversion: the samples are not one whole frame");
    }
}

}  // namespace

void ReferenceDecodePicture(const VideoFormat& format, const SampleConverter& converter, const std::vector<uint8_t>& samples,
                   std::vector<Pixel>& image) {
    RequireWholeFrame(format, samples);
    image.resize(static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height));
    DecodeLuma(format, converter, samples.data(), image);
    if (!HasChroma(format)) {
        // The caller may pass an image used for an earlier frame, and resize keeps existing
        // pixels, so the colour differences of grey video are cleared explicitly.
        for (Pixel& pixel : image) {
            pixel.cb = 0;
            pixel.cr = 0;
        }
        return;
    }
    DecodeChroma(format, converter, samples.data(), PlaneIndex::kCb, &Pixel::cb, image);
    DecodeChroma(format, converter, samples.data(), PlaneIndex::kCr, &Pixel::cr, image);
}

void ReferenceEncodePicture(const VideoFormat& format, const SampleConverter& converter,
                   const std::vector<uint8_t>& input_samples, const Pixel* decoded, const Pixel* result,
                   std::vector<uint8_t>& output_samples) {
    RequireWholeFrame(format, input_samples);
    // This copy has to come first: the encoders below write only changed samples and rely on all
    // others being in place already.
    output_samples = input_samples;
    EncodeLuma(format, converter, decoded, result, output_samples.data());
    if (!HasChroma(format)) {
        return;
    }
    EncodeChroma(format, converter, PlaneIndex::kCb, &Pixel::cb, decoded, result, output_samples.data());
    EncodeChroma(format, converter, PlaneIndex::kCr, &Pixel::cr, decoded, result, output_samples.data());
}

}  // namespace medianfilter::host::testing
