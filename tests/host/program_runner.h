#pragma once

#include <optional>
#include <string>
#include <vector>

namespace medianfilter::host::testing {

struct ProgramRun {
    int exit_code = -1;  // -1 when killed by a signal
    std::string standard_output;
    std::string standard_error;
    long peak_memory_kib = 0;  // the largest resident set the program had
};

struct ProgramInput {
    // Fed through a pipe to standard input when set; otherwise standard
    // input is /dev/null.
    std::optional<std::string> piped_bytes;
    // Limit on the size of files the program writes (RLIMIT_FSIZE), with
    // SIGXFSZ ignored so a write past it fails with EFBIG.
    std::optional<long> file_size_limit;
};

// Runs the medianfilter executable built alongside the tests.
ProgramRun RunMedianFilter(const std::vector<std::string>& arguments, const ProgramInput& input = {});

}  // namespace medianfilter::host::testing
