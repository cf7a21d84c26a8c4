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
    // Standard input read from this file instead (as with "< file").
    std::optional<std::string> standard_input_file = std::nullopt;
    // Standard output written to this file, made or emptied first (as with
    // "> file"); standard_output then stays empty.
    std::optional<std::string> standard_output_file = std::nullopt;
    // Standard input is a terminal: a pseudo-terminal that nobody types into.
    bool standard_input_terminal = false;
};

// Runs the medianfilter executable built alongside the tests.
ProgramRun RunMedianFilter(const std::vector<std::string>& arguments, const ProgramInput& input = {});

}  // namespace medianfilter::host::testing
