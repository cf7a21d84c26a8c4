#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace medianfilter::fuzz {

// The bytes as a regular file of their own in the temporary folder, removed
// again when this goes. path() is empty when no such file could be made.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& bytes);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The bytes as a pipe, filled at once when they fit in it, and otherwise by
// a thread of its own, as a producer would; the reader may stop reading at
// any moment.
class PipeFeed {
public:
    explicit PipeFeed(const std::string& bytes);
    ~PipeFeed();
    PipeFeed(const PipeFeed&) = delete;
    PipeFeed& operator=(const PipeFeed&) = delete;

    // The reading end; it belongs to whoever takes it and closes it.
    std::FILE* TakeReadEnd();

private:
    std::FILE* read_end_ = nullptr;
    std::thread writer_;
};

}  // namespace medianfilter::fuzz
