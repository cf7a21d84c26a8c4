#include "host/sample_bands.h"

#include "host/picture_conversion.h"

namespace medianfilter::host {

void SampleBands::Decode(int32_t first, int32_t end, Pixel* rows) {
    DecodeRowsInto(format_, converter_, samples_, RowSpan{first, end}, rows);
}

// A band's rows are never decoded again once it is taken, so its samples
// may take the output at once.
void SampleBands::Take(int32_t first, int32_t end, const Pixel* decoded, const Pixel* result) {
    EncodeRowsInPlace(format_, converter_, RowSpan{first, end}, decoded, result, samples_);
}

}  // namespace medianfilter::host
