#include "fuzz/y4m_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace medianfilter::fuzz {
namespace {

// Beyond this an unprivileged process cannot grow a pipe.
constexpr std::size_t kMaxPipeBytes = std::size_t{1} << 20;

bool WriteAll(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& bytes) {
    std::string path = (std::filesystem::temp_directory_path() / "y4m_fuzz_XXXXXX").string();
    const int descriptor = ::mkstemp(path.data());
    if (descriptor < 0) {
        return;
    }
    const bool written = WriteAll(descriptor, bytes);
    if (::close(descriptor) != 0 || !written) {
        ::unlink(path.c_str());
        return;
    }
    path_ = path;
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

PipeFeed::PipeFeed(const std::string& bytes) {
    // A reader that stops early must end the writer with an error, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    read_end_ = ::fdopen(ends[0], "rb");
    if (read_end_ == nullptr) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    const int write_end = ends[1];
    // Whatever fits goes in before reading starts, so that the reader never
    // waits: a blocked read may end early with EINTR when the fuzzing
    // engine's timer signal arrives, which no real producer causes.
    const int capacity = ::fcntl(write_end, F_SETPIPE_SZ, static_cast<int>(std::min(bytes.size(), kMaxPipeBytes)));
    if (capacity >= 0 && bytes.size() <= static_cast<std::size_t>(capacity)) {
        WriteAll(write_end, bytes);
        ::close(write_end);
        return;
    }
    writer_ = std::thread([write_end, &bytes] {
        WriteAll(write_end, bytes);
        ::close(write_end);
    });
}

PipeFeed::~PipeFeed() {
    if (read_end_ != nullptr) {
        std::fclose(read_end_);
    }
    if (writer_.joinable()) {
        writer_.join();
    }
}

std::FILE* PipeFeed::TakeReadEnd() {
    std::FILE* file = read_end_;
    read_end_ = nullptr;
    return file;
}

}  // namespace medianfilter::fuzz
