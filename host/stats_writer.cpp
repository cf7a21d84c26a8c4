/*
 * Turns filter reports into CSV lines and writes them to a named file or to standard output. The
 * constructor opens the stream and writes the header, WriteRow adds a line per call, and Close
 * reports a failure that the destructor would swallow. StatsHeader and StatsRow must list the same
 * columns in the same order.
 */
#include "host/stats_writer.h"

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/y4m_reader.h"

namespace medianfilter::host {
namespace {

constexpr char kSeparator = ',';

std::string Flag(bool value) {
    return value ? "1" : "0";
}

// An empty field means the value was not taken, while 0 means it was counted and came to nothing.
std::string CountIf(bool present, int64_t value) {
    return present ? std::to_string(value) : std::string();
}

}  // namespace

std::string StatsHeader() {
    std::string header = "frame,comb_count,bob_count,interlaced,display_shown";
    // Column names count passes from 1, the report's array from 0: replaced_pass1 holds
    // replaced[0].
    for (int32_t pass = 1; pass <= FrameReport::kMaxReportedPasses; ++pass) {
        header += ",replaced_pass" + std::to_string(pass);
    }
    return header + ",field_mode";
}

std::string StatsRow(int64_t frame_index, const FrameReport& report) {
    std::string row = std::to_string(frame_index);
    row += kSeparator + CountIf(report.judged, report.comb_count);
    row += kSeparator + CountIf(report.bob_checked, report.bob_count);
    row += kSeparator + Flag(report.interlaced);
    row += kSeparator + Flag(report.display_shown);
    for (int32_t pass = 0; pass < FrameReport::kMaxReportedPasses; ++pass) {
        // Passes not run still get their separator, so field_mode stays in the same column in each
        // row.
        row += kSeparator + CountIf(pass < report.passes_run, report.replaced[pass]);
    }
    return row + kSeparator + Flag(report.field_mode);
}

// file_ is initialised from owned_, so owned_ has to stay declared before it in the class.
StatsWriter::StatsWriter(const std::string& path)
    : path_(path),
      owned_(path != kStandardStreamName),
      file_(owned_ ? std::fopen(path.c_str(), "w") : stdout) {
    if (file_ == nullptr) {
        throw HostError("cannot create statistics file '" + path + "': " + std::strerror(errno));
    }
    if (std::fprintf(file_, "%s\n", StatsHeader().c_str()) < 0 || std::fflush(file_) != 0) {
        // Saved first because fclose may change errno. The close is needed here, as the destructor
        // does not run when a constructor throws.
        const int error = errno;
        if (owned_) {
            std::fclose(file_);
        }
        throw HostError("statistics file '" + path + "': write failed: " + std::strerror(error));
    }
}

StatsWriter::~StatsWriter() {
    if (file_ != nullptr && owned_) {
        std::fclose(file_);
    }
}

void StatsWriter::WriteRow(int64_t frame_index, const FrameReport& report) {
    if (std::fprintf(file_, "%s\n", StatsRow(frame_index, report).c_str()) < 0 || std::fflush(file_) != 0) {
        throw HostError("statistics file '" + path_ + "', frame " + std::to_string(frame_index) +
                        ": write failed: " + std::strerror(errno));
    }
}

void StatsWriter::Close() {
    std::FILE* file = file_;
    // Cleared before closing, so neither the destructor nor a second Close touches the stream
    // again, even if this one throws. No row may be written afterwards.
    file_ = nullptr;
    if (file != nullptr && (owned_ ? std::fclose(file) : std::fflush(file)) != 0) {
        throw HostError("statistics file '" + path_ + "': closing failed: " + std::strerror(errno));
    }
}

}  // namespace medianfilter::host
