// Feeds arbitrary bytes to the command-line host's whole read path, once as
// a regular file opened by name and once as a pipe: the stream header, the frame reader,
// the frame window, decoding into the filter's pixels, filtering and encoding
// back. Besides the checks along the way (see ReadStream), what was read must
// be the start of the input (all of it when the stream ended cleanly, lines
// ended with CR LF read as lines ended with LF), a regular file must count
// from its size the frames read, and the file and the pipe must give the
// same frames and the same error.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "fuzz/y4m_read_run.h"
#include "fuzz/y4m_streams.h"
#include "host/y4m_reader.h"

namespace medianfilter::fuzz {
namespace {

constexpr char kPlainFrame[] = "FRAME";

// How the pieces read line up with the input.
struct InputMatch {
    bool prefix = true;               // the pieces, with their line ends, are the start of the input
    std::size_t consumed = 0;         // bytes of the input they cover
    bool plain_frame_headers = true;  // every frame header was "FRAME" and a bare newline
};

// The length of the line end after `line` at `position`: a newline, or a
// carriage return and a newline, which the reader takes for the same; 0
// when the input does not go on with the line and such an end.
std::size_t LineEndAfter(const std::string& input, std::size_t position, const std::string& line) {
    if (input.compare(position, line.size(), line) != 0) {
        return 0;
    }
    const std::string_view rest = std::string_view(input).substr(position + line.size());
    if (rest.starts_with("\n")) {
        return 1;
    }
    return rest.starts_with("\r\n") ? 2 : 0;
}

InputMatch MatchInput(const std::string& input, const StreamOutcome& outcome) {
    InputMatch match;
    for (std::size_t i = 0; i < outcome.pieces.size(); ++i) {
        const ReadPiece& piece = outcome.pieces[i];
        std::size_t length = piece.bytes.size();
        if (piece.line) {
            const std::size_t end = LineEndAfter(input, match.consumed, piece.bytes);
            if (end == 0) {
                match.prefix = false;
                return match;
            }
            const bool plain = piece.bytes == kPlainFrame && end == 1;
            if (i > 0 && !plain) {
                match.plain_frame_headers = false;  // the first line is the stream header
            }
            length += end;
        } else if (input.compare(match.consumed, length, piece.bytes) != 0) {
            match.prefix = false;
            return match;
        }
        match.consumed += length;
    }
    return match;
}

void CheckAgainstInput(const std::string& input, const StreamOutcome& file) {
    if (!file.opened) {
        return;
    }
    const InputMatch match = MatchInput(input, file);
    Require(match.prefix, "what was read is the start of the input");
    if (!file.taken) {
        return;
    }
    Require(file.frame_count_from_size.has_value(), "a regular file knows its frame count");
    if (file.error.empty()) {
        Require(match.consumed == input.size(), "a stream that ends cleanly was read to its end");
        // Frame headers with parameters take more room than the count allows for.
        Require(*file.frame_count_from_size >= file.frames_read, "a file holds at least the frames read from it");
        if (match.plain_frame_headers) {
            Require(*file.frame_count_from_size == file.frames_read, "a file's size gives the frames read from it");
        }
    }
}

void CheckSameStream(const StreamOutcome& file, const StreamOutcome& pipe) {
    Require(!pipe.frame_count_from_size.has_value(), "a pipe has no known frame count");
    Require(file.opened == pipe.opened && file.taken == pipe.taken && file.error == pipe.error &&
                file.frames_read == pipe.frames_read && file.pieces == pipe.pieces,
            "a file and a pipe of the same bytes read alike");
}

}  // namespace

void RunInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    StreamOutcome file;
    {
        const TemporaryFile temporary(input);
        Require(!temporary.path().empty(), "a temporary file can be made");
        file = ReadStream([&temporary] { return host::Y4mReader::Open(temporary.path()); });
    }
    StreamOutcome pipe;
    {
        PipeFeed feed(input);
        std::FILE* stream = feed.TakeReadEnd();
        Require(stream != nullptr, "a pipe can be made");
        pipe = ReadStream([stream] {
            try {
                return std::make_unique<host::Y4mReader>(stream, true);
            } catch (...) {
                std::fclose(stream);  // a reader whose header failed does not exist to close it
                throw;
            }
        });
    }
    CheckAgainstInput(input, file);
    CheckSameStream(file, pipe);
}

}  // namespace medianfilter::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    medianfilter::fuzz::RunInput(data, size);
    return 0;
}
