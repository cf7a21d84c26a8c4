#pragma once

#include <cstdint>


namespace medianfilter {

// How a frame came out of the interlace judgement. Video changes little from
// one frame to the next, so the last frames' outcome is the best guess of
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

// The outcomes of the last two frames an instance filtered with the same
// key. A plain aggregate: a zero-initialised hint expects a progressive
// frame.
struct StreamHint {
    StreamOutcome last_outcome;
    StreamOutcome outcome_before;
    StreamKey key;
};

// The outcome to expect for a frame with this key: that of the last two
// frames, when they had this key and came out the same; else progressive,
// whose speculative work costs least when it is wrong. A guess is taken
// only from a stream that has settled: where every frame differs from the
// one before, a guess from the last frame alone would always be wrong.
inline StreamOutcome ExpectedOutcome(const StreamHint& hint, const StreamKey& key) {
    const bool settled = hint.key == key && hint.last_outcome == hint.outcome_before;
    return settled ? hint.last_outcome : StreamOutcome::kProgressive;
}

inline void RecordOutcome(StreamHint& hint, const StreamKey& key, StreamOutcome outcome) {
    const StreamOutcome before = hint.key == key ? hint.last_outcome : StreamOutcome::kProgressive;
    hint = StreamHint{outcome, before, key};
}

}  // namespace medianfilter
