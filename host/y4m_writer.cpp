/*
 * Writes a stream header and frames to a descriptor, keeping in committed_end_ where the last
 * complete piece ended. WriteHeader and WriteFrame put their text line in piece_ and call
 * WriteWhole, which adds the samples by pointer and has WriteAll send everything. If that fails on
 * a regular file, the file is cut back to committed_end_ before HostError is thrown. Bytes go out
 * in call order, so the header comes first.
 */
#include "host/y4m_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/y4m_reader.h"

namespace medianfilter::host {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Header lines are kept without their newline, so it is added here.
void AppendText(std::vector<uint8_t>& piece, const std::string& text) {
    piece.insert(piece.end(), text.begin(), text.end());
    piece.push_back('\n');
}

// Returns 0 or the errno of the write that failed. The parts go out with
// one gathering write where the system takes them whole, so a frame's
// samples are not copied behind its header first.
int WriteAll(int descriptor, std::vector<iovec>& parts) {
    std::size_t first = 0;
    while (first < parts.size()) {
        const ssize_t written =
            ::writev(descriptor, parts.data() + first, static_cast<int>(parts.size() - first));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        auto left = static_cast<std::size_t>(written);
        // With parts of 6 and 100 bytes and 50 written, the first part is done and the second goes
        // on from byte 44 with 56 left. A part that is exactly used up is passed as well, which
        // lets the outer loop end.
        while (first < parts.size() && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < parts.size()) {
            parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return 0;
}

}  // namespace

std::unique_ptr<Y4mWriter> Y4mWriter::Open(const std::string& path) {
    if (path == kStandardStreamName) {
        if (::isatty(STDOUT_FILENO)) {
            throw HostError("output: standard output is a terminal; redirect it or name an output file");
        }
        return std::make_unique<Y4mWriter>(STDOUT_FILENO, false);
    }
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (descriptor < 0) {
        throw HostError("cannot open output '" + path + "': " + ErrorText(errno));
    }
    return std::make_unique<Y4mWriter>(descriptor, true);
}

// An appending descriptor writes at the end whatever its offset says, so
// the file's present end is where this stream starts.
Y4mWriter::Y4mWriter(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {
    struct stat status {};
    regular_file_ = ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular_file_) {
        return;
    }
    const int flags = ::fcntl(descriptor_, F_GETFL);
    // Standard output may be redirected to a file that already holds data; counting from 0 would
    // make a later cut remove it.
    const off_t position = (flags >= 0 && (flags & O_APPEND) != 0) ? status.st_size : ::lseek(descriptor_, 0, SEEK_CUR);
    // Without a known position there is nothing to cut back to, so the file is then treated like a
    // pipe.
    regular_file_ = flags >= 0 && position >= 0;
    committed_end_ = position;
}

Y4mWriter::~Y4mWriter() {
    // A destructor should not throw, so the result of close is dropped here; Close reports it.
    if (owned_) {
        ::close(descriptor_);
    }
}

void Y4mWriter::WriteHeader(const std::string& header_line) {
    piece_.clear();
    AppendText(piece_, header_line);
    WriteWhole("output header");
}

void Y4mWriter::WriteFrame(int64_t frame_index, const std::string& frame_header_line,
                           const std::vector<uint8_t>& samples) {
    piece_.clear();
    AppendText(piece_, frame_header_line);
    WriteWhole("output frame " + std::to_string(frame_index), &samples);
}

void Y4mWriter::WriteWhole(const std::string& what, const std::vector<uint8_t>* samples) {
    parts_.clear();
    parts_.push_back(iovec{piece_.data(), piece_.size()});
    std::size_t size = piece_.size();
    if (samples != nullptr && !samples->empty()) {
        // writev does not write through its parts, whatever their constness.
        parts_.push_back(iovec{const_cast<uint8_t*>(samples->data()), samples->size()});
        size += samples->size();
    }
    const int error = WriteAll(descriptor_, parts_);
    if (error == 0) {
        // Moved only after the whole piece is out, so a failed write leaves it at the end of the
        // piece before.
        committed_end_ += static_cast<off_t>(size);
        return;
    }
    std::string message = what + ": write failed: " + ErrorText(error);
    if (regular_file_ && ::ftruncate(descriptor_, committed_end_) != 0) {
        message += " (and the partial frame could not be cut off: " + ErrorText(errno) + ")";
    }
    throw HostError(message);
}

void Y4mWriter::Close() {
    if (!owned_) {
        return;
    }
    // Cleared before closing, so the destructor does not close the descriptor a second time, even
    // when this throws.
    owned_ = false;
    if (::close(descriptor_) != 0) {
        throw HostError("output: closing failed: " + ErrorText(errno));
    }
}

}  // namespace medianfilter::host
