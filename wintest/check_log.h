#pragma once

#include <string>

namespace wintest {

// Counts the checks of the whole run and prints every failure with the name
// of the case it belongs to.
class CheckLog {
public:
    void BeginCase(const std::string& name);
    bool Expect(bool ok, const std::string& what);
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    // Prints the closing "N passed, M failed" line; the process's exit code.
    int Finish() const;

private:
    std::string case_name_;
    int passed_ = 0;
    int failed_ = 0;
};

}  // namespace wintest
