#pragma once

#include <string>

namespace medianfilter::host {

// Throws HostError when path names the very file being read as input (by
// device and inode, so links and other spellings count), so that opening it
// for writing cannot destroy the input. "-" stands for standard input and
// standard output, as on the command line.
void RefuseToOverwriteInput(const std::string& input_path, const std::string& path, const std::string& what);

}  // namespace medianfilter::host
