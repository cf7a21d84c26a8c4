/*
 * Reads a YUV4MPEG2 stream frame by frame, from a pipe or a regular file. The constructor parses
 * the stream header and works out from the file size whether the rest divides evenly into frames
 * with bare FRAME headers. While that layout holds, ReadFrame can check just a frame's header with
 * pread and leave its samples for ReadUnreadSamples; otherwise frames come through the stdio
 * stream. Both ways share frames_read_ as their position, and stream_behind_ tells that the stream
 * must be moved there before it is used again.
 */
#include "host/y4m_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/quoted_text.h"

namespace medianfilter::host {
namespace {

constexpr std::size_t kMaxHeaderLineBytes = 4096;
constexpr std::size_t kMaxFrameHeaderBytes = 1024;
constexpr char kFrameMagic[] = "FRAME";
// sizeof counts the terminating NUL, so one is taken off: 6 - 1 = 5.
constexpr std::size_t kFrameMagicLength = sizeof(kFrameMagic) - 1;
// "FRAME" and its newline: what a frame header takes when it has no parameters.
constexpr std::size_t kPlainFrameHeaderBytes = kFrameMagicLength + 1;
constexpr std::size_t kInputBufferBytes = 1 << 20;

// kNothing is an end of input before any byte, which between frames is a clean end; kCutShort is
// an end after some bytes but before the newline.
enum class LineStatus { kNothing, kLine, kCutShort, kTooLong, kReadError };

LineStatus ReadLine(std::FILE* file, std::size_t max_bytes, std::string& line) {
    line.clear();
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF) {
            if (std::ferror(file)) {
                return LineStatus::kReadError;
            }
            return line.empty() ? LineStatus::kNothing : LineStatus::kCutShort;
        }
        if (c == '\n') {
            // Lines written on systems that end them with CR LF read the same.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return LineStatus::kLine;
        }
        // Tested after the newline, so a line of exactly max_bytes still passes when its newline
        // follows.
        if (line.size() == max_bytes) {
            return LineStatus::kTooLong;
        }
        line.push_back(static_cast<char>(c));
    }
}


// Has to be called straight after the failed read, while errno still holds its reason.
std::string ReadErrorText() {
    return std::string("read failed: ") + std::strerror(errno);
}

Y4mHeader ReadHeader(std::FILE* file) {
    std::string line;
    switch (ReadLine(file, kMaxHeaderLineBytes, line)) {
        case LineStatus::kLine: return ParseY4mHeader(line);
        case LineStatus::kNothing: throw HostError("input header: the input is empty");
        case LineStatus::kCutShort:
            throw HostError("input header: the input ends inside the stream header " + QuotedPrefix(line));
        case LineStatus::kTooLong:
            throw HostError("input header: no newline within " + std::to_string(kMaxHeaderLineBytes) +
                            " bytes; not a YUV4MPEG2 stream header");
        case LineStatus::kReadError: break;
    }
    throw HostError("input header: " + ReadErrorText());
}

// What is left of a regular file after the stream header; nothing for a pipe.
std::optional<uint64_t> BytesAfterHeader(std::FILE* file) {
    struct stat status {};
    const int descriptor = fileno(file);
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // ftello gives the position of the next byte to be handed out, not counting what stdio has
    // buffered ahead, so the difference below is exact.
    const off_t position = ftello(file);
    if (position < 0 || position > status.st_size) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(status.st_size - position);
}

uint64_t PlainFrameBytes(const VideoFormat& format) {
    return kPlainFrameHeaderBytes + FrameBytes(format);
}

// A line shorter than the magic compares unequal, so the index stays in range. FRAMES is refused,
// because only a space may follow the magic.
bool IsFrameHeader(const std::string& line) {
    return line.compare(0, kFrameMagicLength, kFrameMagic) == 0 &&
           (line.size() == kFrameMagicLength || line[kFrameMagicLength] == ' ');
}

}  // namespace

std::unique_ptr<Y4mReader> Y4mReader::Open(const std::string& path) {
    if (path == kStandardStreamName) {
        return std::make_unique<Y4mReader>(stdin, false);
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw HostError("cannot open input '" + path + "': " + std::strerror(errno));
    }
    try {
        return std::make_unique<Y4mReader>(file, true);
    } catch (...) {
        std::fclose(file);
        throw;
    }
}

// When the header throws, no destructor runs: Open closes the file itself.
Y4mReader::Y4mReader(std::FILE* file, bool owned) : file_(file), owned_(owned) {
    // setvbuf has to come before the first read from the stream.
    std::setvbuf(file_, nullptr, _IOFBF, kInputBufferBytes);
    header_ = ReadHeader(file_);
    const std::optional<uint64_t> remaining = BytesAfterHeader(file_);
    if (remaining) {
        // With 100 bytes of samples a plain frame takes 106. Then 318 bytes left give 3 frames and
        // a plain layout; 320 also give 3 but leave 2 over, so plain offsets are not used.
        frame_count_from_size_ = static_cast<int64_t>(*remaining / PlainFrameBytes(header_.format));
        plain_frames_only_ = *remaining % PlainFrameBytes(header_.format) == 0;
        offsets_plain_ = plain_frames_only_;
        first_frame_offset_ = ftello(file_);
    }
}

Y4mReader::~Y4mReader() {
    if (owned_) {
        std::fclose(file_);
    }
}

bool Y4mReader::ReadFrameHeader(std::string& line, const std::string& where) {
    switch (ReadLine(file_, kMaxFrameHeaderBytes, line)) {
        case LineStatus::kNothing: return false;
        case LineStatus::kLine: break;
        case LineStatus::kCutShort:
            throw HostError(where + "the input ends inside the frame header " + QuotedPrefix(line));
        case LineStatus::kTooLong:
            throw HostError(where + "frame header expected, found " + QuotedPrefix(line) + " with no newline");
        case LineStatus::kReadError: throw HostError(where + ReadErrorText());
    }
    if (!IsFrameHeader(line)) {
        throw HostError(where + "frame header expected, found " + QuotedPrefix(line));
    }
    return true;
}

namespace {

[[noreturn]] void ThrowTruncatedPicture(const std::string& where, std::size_t got, std::size_t wanted) {
    throw HostError(where + "truncated: the input ends after " + std::to_string(got) + " of " +
                    std::to_string(wanted) + " bytes of picture");
}

// A short count from fread means an error or the end of the input; ferror tells which.
void ThrowShortPicture(std::FILE* file, const std::string& where, std::size_t got, std::size_t wanted) {
    if (std::ferror(file)) {
        throw HostError(where + ReadErrorText());
    }
    ThrowTruncatedPicture(where, got, wanted);
}

std::string FrameWhere(int64_t frame_number) {
    return "input frame " + std::to_string(frame_number) + ": ";
}

// The bytes read, fewer only where the file ends; -1 with errno on failure.
ssize_t ReadAt(int descriptor, uint8_t* target, std::size_t bytes, off_t offset) {
    std::size_t got = 0;
    while (got < bytes) {
        // pread leaves the descriptor's own position alone, so neither the stdio stream nor other
        // threads are disturbed. After 4096 of 10000 bytes, the next call asks for 5904 at offset
        // + 4096.
        const ssize_t read = ::pread(descriptor, target + got, bytes - got, offset + static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return -1;
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

void ReadUnreadSamples(RawFrame& frame) {
    if (!frame.unread) {
        return;
    }
    const UnreadSamples& source = *frame.unread;
    frame.samples.resize(source.bytes);
    const ssize_t got = ReadAt(source.descriptor, frame.samples.data(), source.bytes, source.offset);
    if (got < 0) {
        throw HostError(FrameWhere(source.frame_number) + ReadErrorText());
    }
    if (static_cast<std::size_t>(got) != source.bytes) {
        ThrowTruncatedPicture(FrameWhere(source.frame_number), static_cast<std::size_t>(got), source.bytes);
    }
    // Comes last because source refers into unread. When an error throws earlier, unread stays set
    // and still marks the samples as missing.
    frame.unread.reset();
}

// Holds only if all frames before this one are plain. With the first frame at 60 and plain frames
// of 106 bytes, frame 2 starts at 60 + 212 = 272.
off_t Y4mReader::PlainFrameOffset(int64_t frame_number) const {
    return first_frame_offset_ +
           static_cast<off_t>(static_cast<uint64_t>(frame_number) * PlainFrameBytes(header_.format));
}

// A header that is not a plain "FRAME", or one that cannot be read here,
// is left to the stream reading, which tells what it is.
bool Y4mReader::ReadPlainFrameHeader(RawFrame& frame) {
    const off_t offset = PlainFrameOffset(frames_read_);
    uint8_t header[kPlainFrameHeaderBytes];
    const ssize_t got = ReadAt(fileno(file_), header, sizeof header, offset);
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kFrameMagic, kFrameMagicLength) != 0 ||
        header[kFrameMagicLength] != '\n') {
        // Neither frame nor the reader's position has changed yet, so ReadFrame can read the same
        // frame again through the stream.
        return false;
    }
    frame.header_line.assign(kFrameMagic);
    frame.unread = UnreadSamples{fileno(file_), offset + static_cast<off_t>(sizeof header), FrameBytes(header_.format),
                                 frames_read_};
    ++frames_read_;
    stream_behind_ = true;
    return true;
}

// Once a frame is not where plain frames would put it, or the file has
// grown beyond what it held when opened, the stream is read as it comes
// from there on.
bool Y4mReader::ReadFrame(RawFrame& frame, SampleReading reading) {
    frame.unread.reset();
    if (reading == SampleReading::kWhenNeeded && offsets_plain_ && frames_read_ < frame_count_from_size_.value_or(0)) {
        if (ReadPlainFrameHeader(frame)) {
            return true;
        }
    }
    // Nothing sets this back to true: after one frame read through the stream, later calls use the
    // stream too, even with kWhenNeeded.
    offsets_plain_ = false;
    CatchUpStream();
    return ReadStreamFrame(frame);
}

void Y4mReader::CatchUpStream() {
    // Returning here keeps fseeko away from pipes, which cannot seek. The flag is set only after a
    // plain header was found at its plain offset, so the offset below is where the next frame
    // starts.
    if (!stream_behind_) {
        return;
    }
    if (fseeko(file_, PlainFrameOffset(frames_read_), SEEK_SET) != 0) {
        throw HostError(FrameWhere(frames_read_) + "seek failed: " + std::strerror(errno));
    }
    stream_behind_ = false;
}

bool Y4mReader::ReadStreamFrame(RawFrame& frame) {
    const std::string where = FrameWhere(frames_read_);
    if (!ReadFrameHeader(frame.header_line, where)) {
        return false;
    }
    frame.samples.resize(FrameBytes(header_.format));
    const std::size_t got = std::fread(frame.samples.data(), 1, frame.samples.size(), file_);
    if (got != frame.samples.size()) {
        ThrowShortPicture(file_, where, got, frame.samples.size());
    }
    // Counted only once the whole picture is in, so a frame cut short is not included.
    ++frames_read_;
    return true;
}

bool Y4mReader::SkipTo(int64_t frame_number) {
    if (frame_number <= frames_read_) {
        return true;
    }
    // The jump is made only while no frame has been read; after that, each header on the way is
    // read and checked.
    if (frames_read_ == 0 && plain_frames_only_) {
        return SeekToPlainFrame(frame_number);
    }
    offsets_plain_ = false;
    CatchUpStream();
    while (frames_read_ < frame_number) {
        if (!SkipFrame()) {
            return false;
        }
    }
    return true;
}

// Every frame of the file has the same size, so frame_number starts at a
// known offset; its header is checked when it is read.
bool Y4mReader::SeekToPlainFrame(int64_t frame_number) {
    const int64_t frame_count = frame_count_from_size_.value_or(0);
    const bool inside = frame_number < frame_count;
    // Asked for frame 12 of a file of 10, this stops at the end of frame 9, leaves frames_read_ at
    // 10 and returns false.
    frame_number = inside ? frame_number : frame_count;
    if (fseeko(file_, PlainFrameOffset(frame_number), SEEK_SET) != 0) {
        throw HostError(FrameWhere(frame_number) + "seek failed: " + std::strerror(errno));
    }
    frames_read_ = frame_number;
    stream_behind_ = false;
    return inside;
}

bool Y4mReader::SkipFrame() {
    const std::string where = FrameWhere(frames_read_);
    std::string line;
    if (!ReadFrameHeader(line, where)) {
        return false;
    }
    const std::size_t bytes = FrameBytes(header_.format);
    // The samples are read and dropped rather than seeked over, which works for pipes too. A
    // picture of 3110400 bytes goes in chunks of 1048576, 1048576 and 1013248.
    discarded_.resize(std::min(bytes, kInputBufferBytes));
    std::size_t left = bytes;
    while (left > 0) {
        const std::size_t chunk = std::min(left, discarded_.size());
        const std::size_t got = std::fread(discarded_.data(), 1, chunk, file_);
        // Subtracted before the check, so that bytes - left is what really arrived when the error
        // is reported.
        left -= got;
        if (got != chunk) {
            ThrowShortPicture(file_, where, bytes - left, bytes);
        }
    }
    ++frames_read_;
    return true;
}

}  // namespace medianfilter::host
