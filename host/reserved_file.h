#pragma once

#include <cstdio>
#include <string>

namespace medianfilter::host {

// A file the run writes late (a snapshot of frame N), opened at the start so
// that a path that cannot be written fails before any work is done. A file
// that exists keeps its content until it is rewritten; a file made here and
// never written is removed again, so a failed run leaves nothing behind.
class ReservedFile {
public:
    // Throws HostError naming `what` and the path when it cannot be opened.
    ReservedFile(std::string path, const std::string& what);
    ~ReservedFile();
    ReservedFile(ReservedFile&& other) noexcept;
    ReservedFile(const ReservedFile&) = delete;
    ReservedFile& operator=(const ReservedFile&) = delete;
    ReservedFile& operator=(ReservedFile&&) = delete;

    const std::string& path() const { return path_; }

    // Empties the file and returns a stream over it, which the caller
    // closes; null (errno set) when that fails.
    std::FILE* Rewrite();
    // The file now holds what it should and stays.
    void MarkWritten() { written_ = true; }

private:
    std::string path_;
    int descriptor_ = -1;
    bool created_ = false;
    bool written_ = false;
};

}  // namespace medianfilter::host
