#include "wintest/check_log.h"

#include <cstdio>
#include <cstdlib>

namespace wintest {

void CheckLog::BeginCase(const std::string& name) {
    case_name_ = name;
    // Flushed at once: a fault inside the plug-in ends the process, and the
    // last case printed names where it happened.
    std::printf("case: %s\n", name.c_str());
    std::fflush(stdout);
}

bool CheckLog::Expect(bool ok, const std::string& what) {
    if (ok) {
        ++passed_;
    } else {
        ++failed_;
        std::printf("  FAILED [%s] %s\n", case_name_.c_str(), what.c_str());
        std::fflush(stdout);
    }
    return ok;
}

int CheckLog::Finish() const {
    std::printf("%d passed, %d failed\n", passed_, failed_);
    std::fflush(stdout);
    return failed_ == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace wintest
