// Feeds arbitrary bytes to the command-line host's whole read path, once as
// a regular file and once as a pipe: the stream header, the frame reader,
// the frame window, decoding into the filter's pixels, filtering and encoding
// back. Besides the checks along the way (see ReadStream), what was read must
// be the start of the input (all of it when the stream ended cleanly), a
// regular file must count from its size the frames read, and the file and
// the pipe must give the same frames and the same error.
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "fuzz/y4m_read_run.h"
#include "fuzz/y4m_streams.h"

namespace medianfilter::fuzz {
namespace {

void CheckAgainstInput(const std::string& input, const StreamOutcome& outcome) {
    if (!outcome.opened) {
        return;
    }
    Require(input.compare(0, outcome.bytes_read.size(), outcome.bytes_read) == 0,
            "what was read is the start of the input");
    if (outcome.taken && outcome.error.empty()) {
        Require(outcome.bytes_read.size() == input.size(), "a stream that ends cleanly was read to its end");
    }
}

void CheckFrameCountFromSize(const StreamOutcome& file) {
    if (!file.taken) {
        return;
    }
    Require(file.frame_count_from_size.has_value(), "a regular file knows its frame count");
    if (file.error.empty()) {
        // Frame headers with parameters take more room than the count allows for.
        Require(*file.frame_count_from_size >= file.frames_read, "a file holds at least the frames read from it");
        if (file.all_frame_headers_plain) {
            Require(*file.frame_count_from_size == file.frames_read, "a file's size gives the frames read from it");
        }
    }
}

void CheckSameStream(const StreamOutcome& file, const StreamOutcome& pipe) {
    Require(!pipe.frame_count_from_size.has_value(), "a pipe has no known frame count");
    Require(file.opened == pipe.opened && file.taken == pipe.taken && file.error == pipe.error &&
                file.frames_read == pipe.frames_read && file.bytes_read == pipe.bytes_read,
            "a file and a pipe of the same bytes read alike");
}

}  // namespace

void RunInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::FILE* file_stream = OpenAsRegularFile(input);
    Require(file_stream != nullptr, "an in-memory file can be made");
    const StreamOutcome file = ReadStream(file_stream);
    StreamOutcome pipe;
    {
        PipeFeed feed(input);
        std::FILE* pipe_stream = feed.TakeReadEnd();
        Require(pipe_stream != nullptr, "a pipe can be made");
        pipe = ReadStream(pipe_stream);
    }
    CheckAgainstInput(input, file);
    CheckFrameCountFromSize(file);
    CheckSameStream(file, pipe);
}

}  // namespace medianfilter::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    medianfilter::fuzz::RunInput(data, size);
    return 0;
}
