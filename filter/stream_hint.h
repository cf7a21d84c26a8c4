#pragma once

#include <cstdint>


namespace medianfilter {

// How a frame came out of the interlace judgement. Video changes little from
// one frame to the next, so the last frame's outcome is the best guess of
// the next one's, and the fast paths pick their speculative work by it. It
// picks work only: every result, report and host call stays what it would
// be without it.
enum class StreamOutcome : int32_t {
    kProgressive = 0,        // not judged interlaced (or not judged at all)
    kInterlacedKept,         // judged interlaced, and the two-pass check (if any) kept it
    kInterlacedOverturned,   // judged interlaced, then overturned by the two-pass check
};

// What the outcome depended on: a frame of another size, or judged with
// other levels or limits, says nothing about the next one.
struct StreamKey {
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t comb_level;
    int32_t comb_count_limit;
    int32_t bob_count_limit;

    bool operator==(const StreamKey&) const = default;
};

// The outcome of the last frame an instance filtered. A plain aggregate: a
// zero-initialised hint expects a progressive frame.
struct StreamHint {
    StreamOutcome last_outcome;
    StreamKey key;
};

// The outcome to expect for a frame with this key: the last one's, when it
// had the same key, else progressive.
inline StreamOutcome ExpectedOutcome(const StreamHint& hint, const StreamKey& key) {
    return hint.key == key ? hint.last_outcome : StreamOutcome::kProgressive;
}

inline void RecordOutcome(StreamHint& hint, const StreamKey& key, StreamOutcome outcome) {
    hint = StreamHint{outcome, key};
}

}  // namespace medianfilter
