#include "host/picture_conversion.h"

#include <algorithm>
#include <stdexcept>

#include "host/row_conversion.h"

namespace medianfilter::host {
namespace {

std::size_t Offset(int32_t row, int32_t row_length) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(row_length);
}

// The pixel rows one chroma row covers; the last may hang over the edge.
struct CoveredRows {
    int32_t begin, end;
};

CoveredRows Covered(const VideoFormat& format, int32_t chroma_y) {
    const int32_t begin = chroma_y << format.chroma_shift_y;
    return CoveredRows{begin, std::min(format.height, begin + (1 << format.chroma_shift_y))};
}

// The conversion of one layout: the sample width and the horizontal
// subsampling are fixed for the whole frame, so every row loop is plain.
template <typename Sample, int32_t kShiftX>
class PlanarCodec {
public:
    PlanarCodec(const VideoFormat& format, const SampleConverter& converter)
        : format_(format),
          converter_(converter),
          chroma_width_(ChromaWidth(format)),
          luma_row_bytes_(static_cast<std::size_t>(format.width) * sizeof(Sample)),
          chroma_row_bytes_(static_cast<std::size_t>(chroma_width_) * sizeof(Sample)) {}

    void Decode(const uint8_t* samples, Pixel* image) const {
        // Grey decodes as 4:4:4 with every colour difference zero.
        const std::size_t chroma_values = static_cast<std::size_t>(HasChroma(format_) ? chroma_width_ : format_.width);
        std::vector<int16_t> cb(chroma_values);
        std::vector<int16_t> cr(chroma_values);
        const uint8_t* cb_plane = samples + LumaPlaneBytes(format_);
        const uint8_t* cr_plane = cb_plane + ChromaPlaneBytes(format_);
        int32_t decoded_chroma_row = -1;
        for (int32_t y = 0; y < format_.height; ++y) {
            const int32_t cy = y >> format_.chroma_shift_y;
            if (HasChroma(format_) && cy != decoded_chroma_row) {
                rows::DecodeChromaSamples<Sample>(cb_plane + cy * chroma_row_bytes_, chroma_width_, converter_,
                                                  cb.data());
                rows::DecodeChromaSamples<Sample>(cr_plane + cy * chroma_row_bytes_, chroma_width_, converter_,
                                                  cr.data());
                decoded_chroma_row = cy;
            }
            rows::DecodeRow<Sample, kShiftX>(samples + y * luma_row_bytes_, cb.data(), cr.data(), format_.width,
                                             converter_, Row(image, y));
        }
    }

    void Encode(const Pixel* decoded, const Pixel* result, uint8_t* samples) const {
        for (int32_t y = 0; y < format_.height; ++y) {
            const std::size_t at = Offset(y, format_.width);
            if (!rows::Unchanged(decoded + at, result + at, format_.width)) {
                rows::EncodeLuma<Sample>(decoded + at, result + at, format_.width, converter_,
                                         samples + y * luma_row_bytes_);
            }
        }
        if (!HasChroma(format_)) {
            return;
        }
        EncodeChroma(decoded, result, samples + LumaPlaneBytes(format_));
    }

private:
    Pixel* Row(Pixel* image, int32_t y) const { return image + Offset(y, format_.width); }

    bool RowsUnchanged(const Pixel* decoded, const Pixel* result, CoveredRows covered) const {
        const std::size_t at = Offset(covered.begin, format_.width);
        return rows::Unchanged(decoded + at, result + at, (covered.end - covered.begin) * format_.width);
    }

    // A chroma sample none of whose pixels changed keeps the input's value;
    // a changed one takes the rounded average of its covered pixels.
    void EncodeChroma(const Pixel* decoded, const Pixel* result, uint8_t* cb_plane) const {
        uint8_t* cr_plane = cb_plane + ChromaPlaneBytes(format_);
        const auto width = static_cast<std::size_t>(chroma_width_);
        std::vector<uint8_t> changed(2 * width);
        uint8_t* cb_changed = changed.data();
        uint8_t* cr_changed = changed.data() + width;
        for (int32_t cy = 0; cy < ChromaHeight(format_); ++cy) {
            const CoveredRows covered = Covered(format_, cy);
            if (RowsUnchanged(decoded, result, covered)) {
                continue;
            }
            std::fill(changed.begin(), changed.end(), uint8_t{0});
            for (int32_t y = covered.begin; y < covered.end; ++y) {
                const std::size_t at = Offset(y, format_.width);
                rows::MarkChangedChroma<kShiftX>(decoded + at, result + at, format_.width, cb_changed, cr_changed);
            }
            StoreChanged(result, covered, cb_changed, &Pixel::cb, cb_plane + cy * chroma_row_bytes_);
            StoreChanged(result, covered, cr_changed, &Pixel::cr, cr_plane + cy * chroma_row_bytes_);
        }
    }

    void StoreChanged(const Pixel* result, CoveredRows covered, const uint8_t* changed, int16_t Pixel::*component,
                      uint8_t* row) const {
        const int32_t rows_covered = covered.end - covered.begin;
        for (int32_t cx = 0; cx < chroma_width_; ++cx) {
            if (changed[cx] != 0) {
                const int32_t begin = cx << kShiftX;
                const int32_t columns = CoveredColumns(cx);
                const int32_t sum = rows::CoveredSum(result, format_.width, covered.begin, covered.end, begin,
                                                     begin + columns, component);
                const int32_t average = rows::RoundedAverage(sum, columns * rows_covered);
                rows::StoreSample<Sample>(row, cx, converter_.ChromaFromFilter(average));
            }
        }
    }

    int32_t CoveredColumns(int32_t chroma_x) const {
        const int32_t begin = chroma_x << kShiftX;
        return std::min(format_.width, begin + (1 << kShiftX)) - begin;
    }

    const VideoFormat& format_;
    const SampleConverter& converter_;
    int32_t chroma_width_;
    std::size_t luma_row_bytes_;
    std::size_t chroma_row_bytes_;
};

// Calls action with the codec of the format's layout.
template <typename Sample, typename Action>
void WithShift(const VideoFormat& format, const SampleConverter& converter, Action action) {
    switch (format.chroma_shift_x) {
        case 0: action(PlanarCodec<Sample, 0>(format, converter)); return;
        case 1: action(PlanarCodec<Sample, 1>(format, converter)); return;
        case 2: action(PlanarCodec<Sample, 2>(format, converter)); return;
        default: throw std::invalid_argument("picture conversion: no codec for this chroma subsampling");
    }
}

template <typename Action>
void WithCodec(const VideoFormat& format, const SampleConverter& converter, Action action) {
    if (BytesPerSample(format) == 1) {
        WithShift<uint8_t>(format, converter, action);
    } else {
        WithShift<uint16_t>(format, converter, action);
    }
}

void RequireWholeFrame(const VideoFormat& format, const std::vector<uint8_t>& samples) {
    if (samples.size() != FrameBytes(format)) {
        throw std::invalid_argument("picture conversion: the samples are not one whole frame");
    }
}

}  // namespace

void DecodePicture(const VideoFormat& format, const SampleConverter& converter, const std::vector<uint8_t>& samples,
                   std::vector<Pixel>& image) {
    RequireWholeFrame(format, samples);
    image.resize(static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height));
    WithCodec(format, converter, [&](const auto& codec) { codec.Decode(samples.data(), image.data()); });
}

void EncodePicture(const VideoFormat& format, const SampleConverter& converter,
                   const std::vector<uint8_t>& input_samples, const Pixel* decoded, const Pixel* result,
                   std::vector<uint8_t>& output_samples) {
    RequireWholeFrame(format, input_samples);
    output_samples = input_samples;
    WithCodec(format, converter,
              [&](const auto& codec) { codec.Encode(decoded, result, output_samples.data()); });
}

}  // namespace medianfilter::host
