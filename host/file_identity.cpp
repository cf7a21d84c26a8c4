#include "host/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/host_error.h"
#include "host/y4m_reader.h"

namespace medianfilter::host {
namespace {

bool Identify(const std::string& path, int standard_descriptor, struct stat* status) {
    if (path == kStandardStreamName) {
        return ::fstat(standard_descriptor, status) == 0;
    }
    return ::stat(path.c_str(), status) == 0;
}

}  // namespace

void RefuseToOverwriteInput(const std::string& input_path, const std::string& path, const std::string& what) {
    struct stat input {};
    struct stat target {};
    if (!Identify(input_path, STDIN_FILENO, &input) || !Identify(path, STDOUT_FILENO, &target)) {
        return;  // a file that does not exist yet is not the input
    }
    // Pipes and terminals are streams, not files that writing could clobber.
    if (S_ISREG(input.st_mode) && input.st_dev == target.st_dev && input.st_ino == target.st_ino) {
        throw HostError(what + " '" + path + "' is the input file itself; it would be destroyed");
    }
}

}  // namespace medianfilter::host
