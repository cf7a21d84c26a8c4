#include "host/sample_bands.h"

#include "host/picture_conversion.h"

namespace medianfilter::host {

void SampleBands::Decode(int32_t first, int32_t end, Pixel* rows) {
    DecodeRowsInto(format_, converter_, input_, RowSpan{first, end}, rows);
}

// The encoding keeps the samples it finds where the filter left a pixel
// as decoding gave it, so the band's input samples go first.
void SampleBands::Take(int32_t first, int32_t end, const Pixel* decoded, const Pixel* result) {
    const RowSpan rows{first, end};
    CopyRowSamples(format_, rows, input_, output_);
    EncodeRowsInPlace(format_, converter_, rows, decoded, result, output_);
}

}  // namespace medianfilter::host
