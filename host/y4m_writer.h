#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace medianfilter::host {

// Writes a YUV4MPEG2 stream so that it is valid after every frame: each
// frame goes out in one piece (one gathering write where the system takes
// it whole), and when a write fails part-way into a regular file, the file
// is cut back to the last whole frame.
class Y4mWriter {
public:
    // Creates or truncates a file, or takes standard output for "-".
    // Throws HostError when the file cannot be opened or standard output is
    // a terminal.
    static std::unique_ptr<Y4mWriter> Open(const std::string& path);

    Y4mWriter(int descriptor, bool owned);
    ~Y4mWriter();
    Y4mWriter(const Y4mWriter&) = delete;
    Y4mWriter& operator=(const Y4mWriter&) = delete;

    // Both throw HostError naming the header or the frame that failed.
    void WriteHeader(const std::string& header_line);
    void WriteFrame(int64_t frame_index, const std::string& frame_header_line, const std::vector<uint8_t>& samples);

    // Closes an owned file and reports a failure to do so.
    void Close();

private:
    // Writes piece_ and then the samples, if any, as one piece.
    void WriteWhole(const std::string& what, const std::vector<uint8_t>* samples = nullptr);

    int descriptor_;
    bool owned_;
    bool regular_file_ = false;
    off_t committed_end_ = 0;  // end of the last whole piece written
    std::vector<uint8_t> piece_;  // the header line being written
    std::vector<iovec> parts_;
};

}  // namespace medianfilter::host
