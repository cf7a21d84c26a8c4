#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/y4m_reader.h"

namespace medianfilter::fuzz {

// A piece of the stream as the reader gave it: a line without its end
// (the stream header, a frame header) or a frame's samples.
struct ReadPiece {
    bool line;
    std::string bytes;

    bool operator==(const ReadPiece&) const = default;
};

// What reading a whole stream through the host's read path gave.
struct StreamOutcome {
    bool opened = false;  // the stream header was accepted
    bool taken = false;   // and the frame size is one the host and this target take
    std::string error;    // the header's or the last frame's problem, if any
    std::optional<int64_t> frame_count_from_size;
    int64_t frames_read = 0;
    std::vector<ReadPiece> pieces;  // everything read, in order
};

// Opens the stream and reads its header; throws HostError when that fails.
using ReaderOpener = std::function<std::unique_ptr<host::Y4mReader>()>;

// Reads a whole stream the way the command-line host does: the header, the
// frame window frame after frame, each frame decoded, filtered with the
// neighbours on and encoded back. Checks on the way that frames
// come numbered in order, that the window holds exactly the neighbours the
// filter may ask for, that an untouched frame encodes back to its input bit
// for bit, and that what the filter left alone keeps its samples.
StreamOutcome ReadStream(const ReaderOpener& open);

}  // namespace medianfilter::fuzz
