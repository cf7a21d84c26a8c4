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

}  // namespace medianfilter::host
