#include "host/picture_conversion.h"

#include <algorithm>
#include <stdexcept>

#include "host/pixel_rows.h"

namespace medianfilter::host {
namespace {

// Both factors are widened before multiplying, so the product is not formed in 32 bits. The result
// counts elements, not bytes.
std::size_t Offset(int32_t row, int32_t row_length) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(row_length);
}

// The pixel rows one chroma row covers; the last may hang over the edge.
struct CoveredRows {
    int32_t begin, end;
};

// The end is exclusive. With a vertical shift of 1 and a height of 5, chroma row 2 begins at 4 and
// would end at 6, but is cut to 5, so it covers one pixel row. With a shift of 0 each chroma row
// covers just its own pixel row.
CoveredRows Covered(const VideoFormat& format, int32_t chroma_y) {
    const int32_t begin = chroma_y << format.chroma_shift_y;
    return CoveredRows{begin, std::min(format.height, begin + (1 << format.chroma_shift_y))};
}

// The decoded picture and the filter's result over some rows of a frame,
// both starting at frame row first_row.
struct ResultRows {
    const Pixel* decoded;
    const Pixel* result;
    int32_t first_row;
    int32_t width;

    std::size_t At(int32_t y) const { return Offset(y - first_row, width); }
    const Pixel* Decoded(int32_t y) const { return decoded + At(y); }
    const Pixel* Result(int32_t y) const { return result + At(y); }
};

// Which pixels of the pixel rows that one chroma row covers had their cb
// or cr changed, one byte per column, gathered while those rows are
// encoded; only the chroma samples over marked pixels are encoded again.
struct ChromaMarks {
    explicit ChromaMarks(int32_t width) : cb(static_cast<std::size_t>(width)), cr(static_cast<std::size_t>(width)) {}

    // Kernels only ever set marks, so without this the marks of one chroma row would make the next
    // one encode samples whose pixels did not change.
    void Clear() {
        std::fill(cb.begin(), cb.end(), uint8_t{0});
        std::fill(cr.begin(), cr.end(), uint8_t{0});
    }

    std::vector<uint8_t> cb;
    std::vector<uint8_t> cr;
};

// The conversion of one layout: the sample width, the horizontal
// subsampling and whether there is chroma at all are fixed for the whole
// frame, so every row loop is plain.
template <typename Sample, int32_t kShiftX, bool kChroma>
class PlanarCodec {
public:
    // The codec keeps references to both arguments, so they must outlive it. chroma_width_ has to
    // stay declared ahead of chroma_row_bytes_, which is computed from it.
    PlanarCodec(const VideoFormat& format, const SampleConverter& converter)
        : format_(format),
          converter_(converter),
          chroma_width_(ChromaWidth(format)),
          luma_row_bytes_(static_cast<std::size_t>(format.width) * sizeof(Sample)),
          chroma_row_bytes_(static_cast<std::size_t>(chroma_width_) * sizeof(Sample)) {}

    // Decodes the rows [rows.begin, rows.end) into image, whose first row
    // is rows.begin.
    void Decode(const uint8_t* samples, RowSpan rows, Pixel* image, Pixel* copy) const {
        if (const PixelRowKernels::DecodeRow decode_row = FusedDecoding()) {
            DecodeFused(decode_row, samples, rows, image, copy);
            return;
        }
        const auto width = static_cast<std::size_t>(format_.width);
        // Grey decodes as 4:4:4 with every colour difference zero.
        const std::size_t chroma_values = kChroma ? static_cast<std::size_t>(chroma_width_) : width;
        std::vector<int16_t> luma(width);
        std::vector<int16_t> cb(chroma_values);
        std::vector<int16_t> cr(chroma_values);
        const uint8_t* cb_plane = samples + LumaPlaneBytes(format_);
        const uint8_t* cr_plane = cb_plane + ChromaPlaneBytes(format_);
        const PixelRowKernels::Interleave interleave = converter_.rows().interleave[kShiftX];
        const PixelRowKernels::DecodeSamples decode = converter_.rows().decode_samples[sizeof(Sample) - 1];
        const SampleDecoding luma_decoding = converter_.luma_decoding();
        const SampleDecoding chroma_decoding = converter_.chroma_decoding();
        int32_t decoded_chroma_row = -1;
        for (int32_t y = rows.begin; y < rows.end; ++y) {
            const int32_t cy = y >> format_.chroma_shift_y;
            if (kChroma && cy != decoded_chroma_row) {
                decode(cb_plane + cy * chroma_row_bytes_, chroma_width_, chroma_decoding, cb.data());
                decode(cr_plane + cy * chroma_row_bytes_, chroma_width_, chroma_decoding, cr.data());
                decoded_chroma_row = cy;
            }
            decode(samples + y * luma_row_bytes_, format_.width, luma_decoding, luma.data());
            interleave(luma.data(), cb.data(), cr.data(), format_.width, Row(image, rows, y));
            CopyRow(image, rows, y, copy);
        }
    }

    // Where the level has a one-pass form for the layout, every sample is
    // encoded again from the result; otherwise each chroma row goes in two
    // steps, and grey row by row.
    // Encodes the rows [rows.begin, rows.end), which start and end at
    // chroma rows (or the frame's end); decoded and result start at
    // rows.begin.
    void Encode(const Pixel* decoded, const Pixel* result, RowSpan rows, uint8_t* samples) const {
        ChromaMarks marks(format_.width);
        const ResultRows pictures{decoded, result, rows.begin, format_.width};
        if (const PixelRowKernels::EncodeChromaRow encode_chroma_row = FusedEncoding()) {
            EncodeFused(encode_chroma_row, pictures, rows, samples, marks);
            return;
        }
        if constexpr (!kChroma) {
            for (int32_t y = rows.begin; y < rows.end; ++y) {
                EncodeRow(pictures, y, samples, marks);
            }
            return;
        }
        for (int32_t cy = FirstChromaRow(rows); cy < EndChromaRow(rows); ++cy) {
            EncodeChromaRowInTwoSteps(pictures, cy, samples, marks);
        }
    }

private:
    Pixel* Row(Pixel* image, RowSpan rows, int32_t y) const { return image + Offset(y - rows.begin, format_.width); }

    void CopyRow(Pixel* image, RowSpan rows, int32_t y, Pixel* copy) const {
        if (copy != nullptr) {
            std::copy_n(Row(image, rows, y), format_.width, Row(copy, rows, y));
        }
    }

    int32_t FirstChromaRow(RowSpan rows) const { return rows.begin >> format_.chroma_shift_y; }
    int32_t EndChromaRow(RowSpan rows) const {
        return (rows.end + (1 << format_.chroma_shift_y) - 1) >> format_.chroma_shift_y;
    }

    PixelRowKernels::DecodeRow FusedDecoding() const { return OnePassRowDecoding(format_, converter_); }

    // The one-pass encoding of a chroma row's pixel rows, where the level
    // has one for this layout and the depth gives every sample back.
    PixelRowKernels::EncodeChromaRow FusedEncoding() const {
        if (!kChroma || !converter_.keeps_every_sample()) {
            return nullptr;
        }
        return converter_.rows().encode_chroma_row[sizeof(Sample) - 1][kShiftX];
    }

    // Every sample again from the result, which needs no comparison with
    // the decoded picture: the samples are those it was decoded from. A
    // chroma row whose samples hold stray high bits goes in two steps, which
    // keep such samples where their pixels kept their values.
    void EncodeFused(PixelRowKernels::EncodeChromaRow encode_chroma_row, const ResultRows& pictures, RowSpan rows,
                     uint8_t* samples, ChromaMarks& marks) const {
        uint8_t* cb_plane = samples + LumaPlaneBytes(format_);
        uint8_t* cr_plane = cb_plane + ChromaPlaneBytes(format_);
        for (int32_t cy = FirstChromaRow(rows); cy < EndChromaRow(rows); ++cy) {
            const CoveredRows covered = Covered(format_, cy);
            if (HasStrayBits(samples, cy)) {
                EncodeChromaRowInTwoSteps(pictures, cy, samples, marks);
                continue;
            }
            encode_chroma_row(pictures.Result(covered.begin), covered.end - covered.begin,
                              format_.width, converter_.luma_scale(), converter_.chroma_scale(),
                              samples + covered.begin * luma_row_bytes_, cb_plane + cy * chroma_row_bytes_,
                              cr_plane + cy * chroma_row_bytes_);
        }
    }

    // Whether a sample of chroma row cy or of the pixel rows it covers lies
    // above max_sample; one-byte samples have no stray bits.
    bool HasStrayBits(const uint8_t* samples, int32_t cy) const {
        if constexpr (sizeof(Sample) == 1) {
            return false;
        }
        const CoveredRows covered = Covered(format_, cy);
        const PixelRowKernels::AnyAbove any_above = converter_.rows().any_above;
        const uint8_t* cb_plane = samples + LumaPlaneBytes(format_);
        const uint8_t* cr_plane = cb_plane + ChromaPlaneBytes(format_);
        const int32_t max_sample = converter_.max_sample();
        return any_above(samples + covered.begin * luma_row_bytes_, (covered.end - covered.begin) * format_.width,
                         max_sample) ||
               any_above(cb_plane + cy * chroma_row_bytes_, chroma_width_, max_sample) ||
               any_above(cr_plane + cy * chroma_row_bytes_, chroma_width_, max_sample);
    }

    // One scan of the pixel rows a chroma row covers finds the changed
    // pixels; a changed luma gets its sample at once, changed colour
    // differences are marked, and the marked chroma samples are encoded
    // once the last of those rows is done.
    void EncodeChromaRowInTwoSteps(const ResultRows& pictures, int32_t cy, uint8_t* samples,
                                   ChromaMarks& marks) const {
        uint8_t* cb_plane = samples + LumaPlaneBytes(format_);
        uint8_t* cr_plane = cb_plane + ChromaPlaneBytes(format_);
        const CoveredRows covered = Covered(format_, cy);
        bool any = false;
        for (int32_t y = covered.begin; y < covered.end; ++y) {
            any = EncodeRow(pictures, y, samples, marks) || any;
        }
        if (any) {
            const PixelRowKernels::AverageChroma average =
                converter_.rows().average_chroma[sizeof(Sample) - 1][kShiftX];
            average(pictures.Result(covered.begin), covered.end - covered.begin, format_.width,
                    converter_.chroma_scale(), marks.cb.data(), marks.cr.data(), cb_plane + cy * chroma_row_bytes_,
                    cr_plane + cy * chroma_row_bytes_);
            marks.Clear();
        }
    }

    void DecodeFused(PixelRowKernels::DecodeRow decode_row, const uint8_t* samples, RowSpan rows, Pixel* image,
                     Pixel* copy) const {
        const uint8_t* cb_plane = samples + LumaPlaneBytes(format_);
        const uint8_t* cr_plane = cb_plane + ChromaPlaneBytes(format_);
        const SampleDecoding luma_decoding = converter_.luma_decoding();
        const SampleDecoding chroma_decoding = converter_.chroma_decoding();
        for (int32_t y = rows.begin; y < rows.end; ++y) {
            const std::size_t chroma_at = static_cast<std::size_t>(y >> format_.chroma_shift_y) * chroma_row_bytes_;
            decode_row(samples + y * luma_row_bytes_, cb_plane + chroma_at, cr_plane + chroma_at, format_.width,
                       luma_decoding, chroma_decoding, Row(image, rows, y));
            CopyRow(image, rows, y, copy);
        }
    }

    bool EncodeRow(const ResultRows& pictures, int32_t y, uint8_t* samples, ChromaMarks& marks) const {
        const PixelRowKernels::EncodeRow encode = converter_.rows().encode_row[sizeof(Sample) - 1];
        return encode(pictures.Decoded(y), pictures.Result(y), format_.width, converter_.luma_scale(),
                      samples + y * luma_row_bytes_, marks.cb.data(), marks.cr.data());
    }

    const VideoFormat& format_;
    const SampleConverter& converter_;
    int32_t chroma_width_;
    std::size_t luma_row_bytes_;
    std::size_t chroma_row_bytes_;
};

// Whether a component's decoding has the division that the one-pass
// kernels of its sample width run in 16-bit lanes: those of one-byte
// samples take the single multiply, those of two-byte samples the
// corrected one too.
bool DividesForOnePass(const SampleDecoding& decoding, int32_t bytes_per_sample) {
    return decoding.word.multiplier != 0 || (bytes_per_sample == 2 && decoding.corrected.multiplier != 0);
}

// Calls action with the codec of the format's layout.
template <typename Sample, typename Action>
void WithShift(const VideoFormat& format, const SampleConverter& converter, Action action) {
    // Grey is settled before the shift is looked at, so the shift of a format without chroma does
    // not matter.
    if (!HasChroma(format)) {
        action(PlanarCodec<Sample, 0, false>(format, converter));
        return;
    }
    switch (format.chroma_shift_x) {
        case 0: action(PlanarCodec<Sample, 0, true>(format, converter)); return;
        case 1: action(PlanarCodec<Sample, 1, true>(format, converter)); return;
        case 2: action(PlanarCodec<Sample, 2, true>(format, converter)); return;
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

// The codec works on raw pointers with offsets derived from the format and checks no bounds
// itself, so this must run before any codec is used.
void RequireWholeFrame(const VideoFormat& format, const std::vector<uint8_t>& samples) {
    if (samples.size() != FrameBytes(format)) {
        throw std::invalid_argument("picture conversion: the samples are not one whole frame");
    }
}

void RequireRowsOfFrame(const VideoFormat& format, RowSpan rows) {
    if (rows.begin < 0 || rows.begin > rows.end || rows.end > format.height) {
        throw std::invalid_argument("picture conversion: the rows are not rows of the frame");
    }
}

// A chroma sample is encoded from all the pixel rows it covers at once.
void RequireWholeChromaRows(const VideoFormat& format, RowSpan rows) {
    const int32_t rows_per_chroma_row = 1 << format.chroma_shift_y;
    if (rows.begin % rows_per_chroma_row != 0 || (rows.end % rows_per_chroma_row != 0 && rows.end != format.height)) {
        throw std::invalid_argument("picture conversion: the rows split a chroma row");
    }
}

}  // namespace

PixelRowKernels::DecodeRow OnePassRowDecoding(const VideoFormat& format, const SampleConverter& converter) {
    const int32_t bytes = BytesPerSample(format);
    if (!HasChroma(format) || !DividesForOnePass(converter.luma_decoding(), bytes) ||
        !DividesForOnePass(converter.chroma_decoding(), bytes)) {
        return nullptr;
    }
    return converter.rows().decode_row[bytes - 1][format.chroma_shift_x];
}

void DecodePictureInto(const VideoFormat& format, const SampleConverter& converter,
                       const std::vector<uint8_t>& samples, Pixel* image, Pixel* copy) {
    RequireWholeFrame(format, samples);
    WithCodec(format, converter,
              [&](const auto& codec) { codec.Decode(samples.data(), RowSpan{0, format.height}, image, copy); });
}

void DecodeRowsInto(const VideoFormat& format, const SampleConverter& converter, const std::vector<uint8_t>& samples,
                    RowSpan rows, Pixel* image) {
    RequireWholeFrame(format, samples);
    RequireRowsOfFrame(format, rows);
    WithCodec(format, converter, [&](const auto& codec) { codec.Decode(samples.data(), rows, image, nullptr); });
}

void EncodePicture(const VideoFormat& format, const SampleConverter& converter,
                   const std::vector<uint8_t>& input_samples, const Pixel* decoded, const Pixel* result,
                   std::vector<uint8_t>& output_samples) {
    // Checked before the assignment, so input of the wrong size throws with output_samples still
    // unchanged.
    RequireWholeFrame(format, input_samples);
    // The copy supplies every sample that encoding leaves alone, including any bytes after the cr
    // plane, which the codec never writes.
    output_samples = input_samples;
    EncodePictureInPlace(format, converter, decoded, result, output_samples);
}

void EncodePictureInPlace(const VideoFormat& format, const SampleConverter& converter, const Pixel* decoded,
                          const Pixel* result, std::vector<uint8_t>& samples) {
    RequireWholeFrame(format, samples);
    WithCodec(format, converter,
              [&](const auto& codec) { codec.Encode(decoded, result, RowSpan{0, format.height}, samples.data()); });
}

void CopyRowSamples(const VideoFormat& format, RowSpan rows, const std::vector<uint8_t>& from,
                    std::vector<uint8_t>& to) {
    RequireWholeFrame(format, from);
    RequireWholeFrame(format, to);
    RequireRowsOfFrame(format, rows);
    const auto copy = [&](std::size_t plane_at, std::size_t row_bytes, int32_t first, int32_t end) {
        const std::size_t at = plane_at + static_cast<std::size_t>(first) * row_bytes;
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(end - first) * row_bytes,
                    to.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const std::size_t luma_row_bytes = static_cast<std::size_t>(format.width) * BytesPerSample(format);
    copy(0, luma_row_bytes, rows.begin, rows.end);
    if (HasChroma(format)) {
        const std::size_t chroma_row_bytes = static_cast<std::size_t>(ChromaWidth(format)) * BytesPerSample(format);
        const int32_t rows_per_chroma_row = 1 << format.chroma_shift_y;
        const int32_t first = rows.begin >> format.chroma_shift_y;
        const int32_t end = (rows.end + rows_per_chroma_row - 1) >> format.chroma_shift_y;
        copy(LumaPlaneBytes(format), chroma_row_bytes, first, end);
        copy(LumaPlaneBytes(format) + ChromaPlaneBytes(format), chroma_row_bytes, first, end);
    }
    if (format.planes == PlaneSet::kYuvAlpha) {
        copy(LumaPlaneBytes(format) + 2 * ChromaPlaneBytes(format), luma_row_bytes, rows.begin, rows.end);
    }
}

void EncodeRowsInPlace(const VideoFormat& format, const SampleConverter& converter, RowSpan rows,
                       const Pixel* decoded, const Pixel* result, std::vector<uint8_t>& samples) {
    RequireWholeFrame(format, samples);
    RequireRowsOfFrame(format, rows);
    RequireWholeChromaRows(format, rows);
    WithCodec(format, converter, [&](const auto& codec) { codec.Encode(decoded, result, rows, samples.data()); });
}

}  // namespace medianfilter::host
