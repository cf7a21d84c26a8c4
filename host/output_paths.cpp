/*
 * Gathers every path a run will write, each with the role it plays, and throws if writing them
 * would clash. Files are compared by FileIdentity rather than by the text of their paths, first
 * with the input and then with each other. The checks that depend on --no-overwrite and on the
 * terminal follow, so a clash is reported before them.
 */
#include "host/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "host/file_identity.h"
#include "host/host_error.h"
#include "host/y4m_reader.h"

namespace medianfilter::host {
namespace {

struct WrittenPath {
    std::string role;  // "output", "statistics file", "snapshot"
    std::string path;
};

// The output is listed even when it is "-", so standard output takes part in the comparisons too.
std::vector<WrittenPath> WrittenPaths(const HostOptions& options) {
    std::vector<WrittenPath> paths{{"output", options.output_path}};
    if (!options.stats_path.empty()) {
        paths.push_back({"statistics file", options.stats_path});
    }
    for (const SnapshotRequest& snapshot : options.snapshots) {
        paths.push_back({"snapshot", snapshot.path});
    }
    return paths;
}

// For example "output '-' (standard output)".
std::string Named(const WrittenPath& written) {
    const std::string standard = written.path == kStandardStreamName ? " (standard output)" : "";
    return written.role + " '" + written.path + "'" + standard;
}

// Devices such as /dev/null take any number of writers without harm.
bool Shareable(const FileIdentity& identity) {
    return identity.new_name.empty() && identity.type == S_IFCHR;
}

// identities runs parallel to paths, so index i means the same file in both. A path without an
// identity is skipped in the comparisons.
void RefuseClashes(const std::vector<WrittenPath>& paths, const std::string& input_path) {
    const std::optional<FileIdentity> input = IdentifyInputFile(input_path);
    std::vector<std::optional<FileIdentity>> identities;
    for (const WrittenPath& written : paths) {
        identities.push_back(IdentifyWrittenPath(written.path));
        const std::optional<FileIdentity>& identity = identities.back();
        if (input && identity && *identity == *input) {
            throw UsageError(Named(written) + " is the input file itself; it would be destroyed");
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // With j below i each pair is met once, and the message names the earlier path first.
        for (std::size_t j = 0; j < i; ++j) {
            if (identities[i] && identities[j] && *identities[i] == *identities[j] && !Shareable(*identities[i])) {
                throw UsageError(Named(paths[j]) + " and " + Named(paths[i]) +
                                 " are the same file; one would destroy the other");
            }
        }
    }
}

void RefuseToReplace(const std::vector<WrittenPath>& paths) {
    for (const WrittenPath& written : paths) {
        struct stat status {};
        // "-" is skipped, as it names a stream and not a file. Only regular files count as
        // existing, so a device or a pipe can still be written to with --no-overwrite.
        if (written.path != kStandardStreamName && ::stat(written.path.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            throw HostError(Named(written) + " exists, and --no-overwrite keeps it");
        }
    }
}

}  // namespace

void CheckRunPaths(const HostOptions& options) {
    const std::vector<WrittenPath> paths = WrittenPaths(options);
    RefuseClashes(paths, options.input_path);
    if (options.no_overwrite) {
        RefuseToReplace(paths);
    }
    if (options.input_path == kStandardStreamName && ::isatty(STDIN_FILENO)) {
        throw HostError("input: standard input is a terminal; redirect it or name an input file");
    }
}

}  // namespace medianfilter::host
