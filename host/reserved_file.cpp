/*
 * Holds an output file open from construction until its content is ready. The constructor creates
 * or opens the path, Rewrite empties it and lends out a stream, and MarkWritten decides whether
 * the destructor keeps a file made here.
 */
#include "host/reserved_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/host_error.h"

namespace medianfilter::host {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
constexpr char kBinaryWrite[] = "wb";

}  // namespace

ReservedFile::ReservedFile(std::string path, const std::string& what) : path_(std::move(path)) {
    // O_EXCL fails with EEXIST on a file that is already there, which is how created_ learns who
    // made it.
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    created_ = descriptor_ >= 0;
    if (!created_ && errno == EEXIST) {
        // No O_TRUNC here, so the old content survives until Rewrite.
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (descriptor_ < 0) {
        throw HostError("cannot create " + what + " '" + path_ + "': " + std::strerror(errno));
    }
}

ReservedFile::ReservedFile(ReservedFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      created_(std::exchange(other.created_, false)),
      written_(other.written_) {}

ReservedFile::~ReservedFile() {
    if (descriptor_ < 0) {
        return;
    }
    ::close(descriptor_);
    if (created_ && !written_) {
        ::unlink(path_.c_str());
    }
}

std::FILE* ReservedFile::Rewrite() {
    if (::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) != 0) {
        return nullptr;
    }
    // The caller's fclose closes only this duplicate; descriptor_ stays open for the destructor.
    const int copy = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(copy, kBinaryWrite);
    if (stream == nullptr) {
        // close may overwrite errno, which the caller reads.
        const int error = errno;
        ::close(copy);
        errno = error;
    }
    return stream;
}

}  // namespace medianfilter::host
