/*
 * Builds YUV4MPEG2 clips in memory, sample by sample, and takes streams apart again for checking.
 * A clip keeps, for each frame, a header line and a byte buffer laid out as in the stream: luma,
 * the two chroma planes, then alpha if there is one. The setters and getters turn a position into
 * a sample index and leave the sample width to SetSample and Sample. A frame must be added before
 * its samples or header are set, and Bytes() joins everything into a stream.
 */
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {

void PrintTo(const ClipFormat& format, std::ostream* out) {
    *out << "C" << format.colourspace;
}

const std::vector<ClipFormat>& AcceptedFormats() {
    // Each entry holds the colourspace tag, the bit depth, how often chroma is halved across and
    // down, and the planes if they are not the usual three. 411 has 2 and 0: a quarter of the
    // width at full height.
    static const std::vector<ClipFormat> formats = {
        {"420jpeg", 8, 1, 1}, {"420paldv", 8, 1, 1}, {"420mpeg2", 8, 1, 1}, {"420", 8, 1, 1},
        {"422", 8, 1, 0},     {"444", 8, 0, 0},      {"420p10", 10, 1, 1},  {"444p10", 10, 0, 0},
        {"420p16", 16, 1, 1}, {"444p16", 16, 0, 0},
        {"411", 8, 2, 0},     {"444alpha", 8, 0, 0, ClipPlanes::kYuvAlpha},
        {"mono", 8, 0, 0, ClipPlanes::kGrey},
        {"420p9", 9, 1, 1},   {"422p9", 9, 1, 0},    {"444p9", 9, 0, 0},    {"mono9", 9, 0, 0, ClipPlanes::kGrey},
        {"422p10", 10, 1, 0}, {"mono10", 10, 0, 0, ClipPlanes::kGrey},
        {"420p12", 12, 1, 1}, {"422p12", 12, 1, 0},  {"444p12", 12, 0, 0},  {"mono12", 12, 0, 0, ClipPlanes::kGrey},
        {"420p14", 14, 1, 1}, {"422p14", 14, 1, 0},  {"444p14", 14, 0, 0},  {"mono14", 14, 0, 0, ClipPlanes::kGrey},
        {"422p16", 16, 1, 0}, {"mono16", 16, 0, 0, ClipPlanes::kGrey},
    };
    return formats;
}

ClipFormat Format420() {
    // Relies on the table's first entry being an 8-bit 4:2:0 format.
    return AcceptedFormats()[0];
}

TestClip::TestClip(int width, int height, ClipFormat format, std::string tags)
    : width_(width), height_(height), format_(format), tags_(std::move(tags)) {}

// For 64 x 48 in 8-bit 4:2:0 this is 3072 + 2 * 32 * 24 = 4608 bytes, and twice that above 8 bits.
// Grey has no case of its own, so it depends on the chroma size being 0.
std::size_t TestClip::frame_bytes() const {
    const std::size_t bytes = format_.bit_depth > 8 ? 2 : 1;
    const std::size_t luma = static_cast<std::size_t>(width_) * height_;
    const std::size_t alpha = format_.planes == ClipPlanes::kYuvAlpha ? luma : 0;
    return bytes * (luma + 2 * static_cast<std::size_t>(chroma_width()) * chroma_height() + alpha);
}

// Ends without a line break; Bytes() adds it.
std::string TestClip::header_line() const {
    return "YUV4MPEG2 W" + std::to_string(width_) + " H" + std::to_string(height_) + " " + tags_ + " C" +
           format_.colourspace;
}

int TestClip::AddFrame() {
    // The buffer and its header line are added together, keeping both lists the same length, and
    // before the loops, whose setters write into them.
    frames_.emplace_back(frame_bytes());
    frame_headers_.emplace_back("FRAME");
    const int index = frame_count() - 1;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Black on video levels, with neutral chroma below: 16 and 128 at 8 bits become 64 and
            // 512 at 10.
            SetLuma(index, x, y, Level(*this, 16));
        }
    }
    for (int plane = 1; plane <= 2; ++plane) {
        for (int cy = 0; cy < chroma_height(); ++cy) {
            for (int cx = 0; cx < chroma_width(); ++cx) {
                SetChroma(index, plane, cx, cy, Level(*this, 128));
            }
        }
    }
    if (format_.planes == ClipPlanes::kYuvAlpha) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                SetAlpha(index, x, y, static_cast<uint32_t>(max_sample()));
            }
        }
    }
    return index;
}

// The index counts samples, not bytes. Above 8 bits a sample takes two bytes, low byte first:
// 0x0123 is stored as 0x23, 0x01. At 8 bits only the low byte is kept. An index past the frame's
// buffer throws, while the frame number must be that of an added frame.
void TestClip::SetSample(int frame, std::size_t sample_index, uint32_t value) {
    std::vector<uint8_t>& samples = frames_[static_cast<std::size_t>(frame)];
    if (format_.bit_depth > 8) {
        samples.at(2 * sample_index) = static_cast<uint8_t>(value);
        samples.at(2 * sample_index + 1) = static_cast<uint8_t>(value >> 8);
    } else {
        samples.at(sample_index) = static_cast<uint8_t>(value);
    }
}

uint32_t TestClip::Sample(int frame, std::size_t sample_index) const {
    const std::vector<uint8_t>& samples = frames_[static_cast<std::size_t>(frame)];
    if (format_.bit_depth > 8) {
        return samples.at(2 * sample_index) | (static_cast<uint32_t>(samples.at(2 * sample_index + 1)) << 8);
    }
    return samples.at(sample_index);
}

void TestClip::SetLuma(int frame, int x, int y, uint32_t value) {
    SetSample(frame, static_cast<std::size_t>(y) * width_ + x, value);
}

uint32_t TestClip::Luma(int frame, int x, int y) const {
    return Sample(frame, static_cast<std::size_t>(y) * width_ + x);
}

// Plane is 1 or 2. In a 64 x 48 4:2:0 clip, plane 2 starts at 3072 + 768 = 3840, so its sample at
// column 5 of row 1 is 3840 + 32 + 5 = 3877.
std::size_t TestClip::ChromaIndex(int plane, int cx, int cy) const {
    const std::size_t luma = static_cast<std::size_t>(width_) * height_;
    const std::size_t chroma = static_cast<std::size_t>(chroma_width()) * chroma_height();
    return luma + chroma * static_cast<std::size_t>(plane - 1) + static_cast<std::size_t>(cy) * chroma_width() + cx;
}

void TestClip::SetChroma(int frame, int plane, int cx, int cy, uint32_t value) {
    SetSample(frame, ChromaIndex(plane, cx, cy), value);
}

uint32_t TestClip::Chroma(int frame, int plane, int cx, int cy) const {
    return Sample(frame, ChromaIndex(plane, cx, cy));
}

// Alpha has the size of luma and follows both chroma planes, so in 64 x 48 4:4:4 it starts at
// sample 9216.
std::size_t TestClip::AlphaIndex(int x, int y) const {
    const std::size_t luma = static_cast<std::size_t>(width_) * height_;
    const std::size_t chroma = static_cast<std::size_t>(chroma_width()) * chroma_height();
    return luma + 2 * chroma + static_cast<std::size_t>(y) * width_ + x;
}

void TestClip::SetAlpha(int frame, int x, int y, uint32_t value) {
    SetSample(frame, AlphaIndex(x, y), value);
}

uint32_t TestClip::Alpha(int frame, int x, int y) const {
    return Sample(frame, AlphaIndex(x, y));
}

// The buffer is taken at whatever length it has, and Bytes() writes it out unchanged.
void TestClip::SetFrameSamples(int frame, std::vector<uint8_t> samples) {
    frames_.at(static_cast<std::size_t>(frame)) = std::move(samples);
}

// The line comes without its line break and need not be a valid header, which lets tests write
// unusual ones.
void TestClip::SetFrameHeader(int frame, std::string line) {
    frame_headers_.at(static_cast<std::size_t>(frame)) = std::move(line);
}

std::string TestClip::Bytes() const {
    std::string bytes = header_line() + "\n";
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        bytes += frame_headers_[i] + "\n";
        bytes.append(frames_[i].begin(), frames_[i].end());
    }
    return bytes;
}

// Scales an 8-bit level to the clip's depth: 100 becomes 400 at 10 bits. The depth must be at
// least 8, or the shift would be negative.
uint32_t Level(const TestClip& clip, uint32_t level8) {
    return level8 << (clip.bit_depth() - 8);
}

// Sets ok only if the stream ends exactly after a whole frame, or right after its header. On a
// failure the frames read so far are kept, so callers have to check ok first.
ParsedStream ParseStream(const std::string& bytes, std::size_t frame_bytes) {
    ParsedStream parsed;
    std::size_t position = bytes.find('\n');
    if (position == std::string::npos || bytes.compare(0, 10, "YUV4MPEG2 ") != 0) {
        return parsed;
    }
    parsed.header_line = bytes.substr(0, position);
    ++position;
    while (position < bytes.size()) {
        const std::size_t end = bytes.find('\n', position);
        // The tests run in this order for a reason: once a line break is found, end + 1 is at most
        // the size, so the subtraction cannot wrap.
        if (end == std::string::npos || bytes.compare(position, 5, "FRAME") != 0 ||
            bytes.size() - (end + 1) < frame_bytes) {
            return parsed;
        }
        parsed.frame_header_lines.push_back(bytes.substr(position, end - position));
        parsed.frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(end + 1),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(end + 1 + frame_bytes));
        position = end + 1 + frame_bytes;
    }
    parsed.ok = true;
    return parsed;
}

}  // namespace medianfilter::host::testing
