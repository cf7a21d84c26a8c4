#pragma once

#include <stdexcept>
#include <string>

namespace medianfilter::host {

// A problem with the input, the output or the command line that ends the run.
// The message names what went wrong and, where there is one, the frame.
class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

// A command line that cannot work, found only once its files are looked
// at (two paths naming one file): the program ends as for a bad option.
class UsageError : public HostError {
public:
    explicit UsageError(const std::string& message) : HostError(message) {}
};

}  // namespace medianfilter::host
