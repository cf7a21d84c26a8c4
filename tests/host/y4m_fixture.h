#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace medianfilter::host::testing {

// The planes after luma: Cb and Cr, those and an alpha plane, or none.
enum class ClipPlanes { kYuv, kYuvAlpha, kGrey };

struct ClipFormat {
    const char* colourspace;  // the C tag without the C
    int bit_depth;
    int shift_x;
    int shift_y;
    ClipPlanes planes = ClipPlanes::kYuv;
};

void PrintTo(const ClipFormat& format, std::ostream* out);

// Every format the host accepts. The first ten keep their places, for
// tests that pick one by its index.
const std::vector<ClipFormat>& AcceptedFormats();
ClipFormat Format420();  // C420jpeg, 8 bits

// A YUV4MPEG2 clip built sample by sample, independent of the host's code.
class TestClip {
public:
    TestClip(int width, int height, ClipFormat format, std::string tags = "F25:1 It A1:1 XSOMETHING=else");

    int width() const { return width_; }
    int height() const { return height_; }
    bool has_chroma() const { return format_.planes != ClipPlanes::kGrey; }
    // Zero for grey, which has no chroma planes.
    int chroma_width() const { return has_chroma() ? (width_ + (1 << format_.shift_x) - 1) >> format_.shift_x : 0; }
    int chroma_height() const { return has_chroma() ? (height_ + (1 << format_.shift_y) - 1) >> format_.shift_y : 0; }
    int bit_depth() const { return format_.bit_depth; }
    int max_sample() const { return (1 << format_.bit_depth) - 1; }
    std::size_t frame_bytes() const;
    std::string header_line() const;

    // Adds a frame of black luma, zero colour difference and, with alpha,
    // opaque alpha; returns its index.
    int AddFrame();
    int frame_count() const { return static_cast<int>(frames_.size()); }
    void SetLuma(int frame, int x, int y, uint32_t value);
    uint32_t Luma(int frame, int x, int y) const;
    // plane 1 is Cb, 2 is Cr.
    void SetChroma(int frame, int plane, int cx, int cy, uint32_t value);
    uint32_t Chroma(int frame, int plane, int cx, int cy) const;
    void SetAlpha(int frame, int x, int y, uint32_t value);
    uint32_t Alpha(int frame, int x, int y) const;
    // Replaces a frame's samples, for instance with a frame the program wrote.
    void SetFrameSamples(int frame, std::vector<uint8_t> samples);

    // The header line of a frame, "FRAME" unless set.
    void SetFrameHeader(int frame, std::string line);

    const std::vector<uint8_t>& frame(int index) const { return frames_[static_cast<std::size_t>(index)]; }
    std::string Bytes() const;

private:
    std::size_t ChromaIndex(int plane, int cx, int cy) const;
    std::size_t AlphaIndex(int x, int y) const;
    void SetSample(int frame, std::size_t sample_index, uint32_t value);
    uint32_t Sample(int frame, std::size_t sample_index) const;

    int width_;
    int height_;
    ClipFormat format_;
    std::string tags_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<std::string> frame_headers_;
};

// Scale of 8-bit video levels at the clip's depth: 16 -> 16 << (depth - 8).
uint32_t Level(const TestClip& clip, uint32_t level8);

// A stream split into its parts, strictly: a parse failure leaves ok false.
struct ParsedStream {
    bool ok = false;
    std::string header_line;
    std::vector<std::string> frame_header_lines;
    std::vector<std::vector<uint8_t>> frames;
};
ParsedStream ParseStream(const std::string& bytes, std::size_t frame_bytes);

}  // namespace medianfilter::host::testing
