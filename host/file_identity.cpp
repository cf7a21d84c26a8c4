/*
 * Works out which file a path leads to, so that paths can be compared as files and not as text. A
 * path that exists is identified through stat, which follows links. For one still to be created,
 * dangling links are followed to the final name, which is then paired with the device and inode of
 * its parent directory.
 */
#include "host/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/y4m_reader.h"

namespace medianfilter::host {
namespace {

// As many links as the system itself follows before giving up.
constexpr int kMaxLinksFollowed = 40;

FileIdentity Existing(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino, {}, status.st_mode & S_IFMT};
}

std::optional<FileIdentity> Stat(const std::string& path, int standard_descriptor) {
    struct stat status {};
    const bool found = path == kStandardStreamName ? ::fstat(standard_descriptor, &status) == 0
                                                   : ::stat(path.c_str(), &status) == 0;
    return found ? std::optional<FileIdentity>(Existing(status)) : std::nullopt;
}

// Where writing through a dangling link would create the file.
std::filesystem::path FollowDanglingLinks(std::filesystem::path path) {
    // The limit also ends a cycle of links, which would otherwise be followed forever.
    for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
            return path;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return path;
        }
        // A relative target counts from the link's own directory: out/a leading to b gives out/b.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace

std::optional<FileIdentity> IdentifyWrittenPath(const std::string& path) {
    if (std::optional<FileIdentity> existing = Stat(path, STDOUT_FILENO)) {
        return existing;
    }
    const std::filesystem::path created = FollowDanglingLinks(path);
    const std::string name = created.filename().string();
    // None of these can name a new file; a trailing slash, for one, leaves the name empty.
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    const std::filesystem::path parent = created.has_parent_path() ? created.parent_path() : ".";
    struct stat directory {};
    if (::stat(parent.c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{directory.st_dev, directory.st_ino, name, 0};
}

std::optional<FileIdentity> IdentifyInputFile(const std::string& path) {
    const std::optional<FileIdentity> input = Stat(path, STDIN_FILENO);
    if (!input || input->type != S_IFREG) {
        return std::nullopt;
    }
    return input;
}

}  // namespace medianfilter::host
