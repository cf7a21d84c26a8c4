#include "host/y4m_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/quoted_text.h"

namespace medianfilter::host {
namespace {

constexpr std::size_t kMaxHeaderLineBytes = 4096;
constexpr std::size_t kMaxFrameHeaderBytes = 1024;
constexpr char kFrameMagic[] = "FRAME";
constexpr std::size_t kFrameMagicLength = sizeof(kFrameMagic) - 1;
// "FRAME" and its newline: what a frame header takes when it has no parameters.
constexpr std::size_t kPlainFrameHeaderBytes = kFrameMagicLength + 1;
constexpr std::size_t kInputBufferBytes = 1 << 20;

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
        if (line.size() == max_bytes) {
            return LineStatus::kTooLong;
        }
        line.push_back(static_cast<char>(c));
    }
}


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

std::optional<int64_t> CountFramesFromSize(std::FILE* file, const VideoFormat& format) {
    struct stat status {};
    const int descriptor = fileno(file);
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const off_t position = ftello(file);
    if (position < 0 || position > status.st_size) {
        return std::nullopt;
    }
    const auto remaining = static_cast<uint64_t>(status.st_size - position);
    return static_cast<int64_t>(remaining / (kPlainFrameHeaderBytes + FrameBytes(format)));
}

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
    std::setvbuf(file_, nullptr, _IOFBF, kInputBufferBytes);
    header_ = ReadHeader(file_);
    frame_count_from_size_ = CountFramesFromSize(file_, header_.format);
}

Y4mReader::~Y4mReader() {
    if (owned_) {
        std::fclose(file_);
    }
}

bool Y4mReader::ReadFrame(RawFrame& frame) {
    const std::string where = "input frame " + std::to_string(frames_read_) + ": ";
    switch (ReadLine(file_, kMaxFrameHeaderBytes, frame.header_line)) {
        case LineStatus::kNothing: return false;
        case LineStatus::kLine: break;
        case LineStatus::kCutShort:
            throw HostError(where + "the input ends inside the frame header " + QuotedPrefix(frame.header_line));
        case LineStatus::kTooLong:
            throw HostError(where + "frame header expected, found " + QuotedPrefix(frame.header_line) + " with no newline");
        case LineStatus::kReadError: throw HostError(where + ReadErrorText());
    }
    if (!IsFrameHeader(frame.header_line)) {
        throw HostError(where + "frame header expected, found " + QuotedPrefix(frame.header_line));
    }
    frame.samples.resize(FrameBytes(header_.format));
    const std::size_t got = std::fread(frame.samples.data(), 1, frame.samples.size(), file_);
    if (got != frame.samples.size()) {
        if (std::ferror(file_)) {
            throw HostError(where + ReadErrorText());
        }
        throw HostError(where + "truncated: the input ends after " + std::to_string(got) + " of " +
                        std::to_string(frame.samples.size()) + " bytes of picture");
    }
    ++frames_read_;
    return true;
}

}  // namespace medianfilter::host
