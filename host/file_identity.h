#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace medianfilter::host {

// What a path will name once it is opened for writing: an existing file by
// device and inode (so links, /proc/self/fd and other spellings count as
// the file they lead to), a file yet to be made by the identity of its
// directory and its name. "-" stands for standard output.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string new_name;  // empty for a file that exists
    mode_t type = 0;       // the file type of one that exists

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && new_name == other.new_name;
    }
};

// Nothing when the path cannot be made at all (no such directory); opening
// it then reports why.
std::optional<FileIdentity> IdentifyWrittenPath(const std::string& path);

// The input, when it is a regular file ("-": standard input); pipes and
// terminals are streams that writing cannot clobber.
std::optional<FileIdentity> IdentifyInputFile(const std::string& path);

}  // namespace medianfilter::host
