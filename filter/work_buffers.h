#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/pixel.h"
#include "filter/stream_hint.h"

namespace medianfilter {

// Where the work buffers get their memory. Hosts leave it unset and get the
// aligned global heap; tests put in one that counts or fails on purpose.
struct BufferAllocator {
    // Memory of at least `bytes` bytes aligned to kBufferAlignment, or null.
    void* (*allocate)(void* context, std::size_t bytes);
    void (*release)(void* context, void* memory);
    void* context;
};

// Every buffer starts on a boundary that the widest vector load may assume.
inline constexpr std::size_t kBufferAlignment = 64;

// Rows of int16 per column of frame width that the row-wise fast paths may
// keep as rings of lumas and second differences.
inline constexpr int32_t kScratchRows = 16;

// The scratch memory of one filter instance. Each frame uses it for its
// whole duration, so an instance serves one frame at a time; hosts that
// filter frames in parallel hold one per worker. A plain aggregate: a
// zero-initialised instance holds nothing and can be constant-initialised.
struct WorkBuffers {
    // One int16 per row of the column being examined.
    int16_t* column_diff;
    int16_t* line_buffer_a;
    int16_t* line_buffer_b;
    int32_t row_capacity;
    // The judgement display's magnitudes, indexed like the frame.
    Pixel* comb_map;
    int64_t comb_map_slots;
    // kScratchRows rows of int16 for the fast paths, each row_scratch_pitch
    // entries apart (a multiple of the alignment).
    int16_t* row_scratch;
    int64_t row_scratch_pitch;

    // How the instance's last frame was judged: it only steers which work
    // the next frame does speculatively. Release forgets it.
    StreamHint stream_hint;

    BufferAllocator allocator;
    // Allocations made so far (successful ones); tests count growth by it.
    int64_t allocations;

    // Internal: the single blocks the pointers above point into.
    void* column_block;
    void* comb_map_block;
    void* row_scratch_block;
};

// What a frame needs the buffers to hold.
enum class CombMapNeed { kNotNeeded, kNeeded };

// Grows the buffers so that they serve a frame of this geometry: column
// buffers for its rows, row scratch for its width and, when asked, a comb map
// of (height - 1) * stride + width slots. Buffers only grow, once per new
// largest size; a frame that fits allocates nothing. Returns false when an
// allocation fails (or the size cannot be expressed); the buffers then keep
// what they held before, and a later call may try again. A geometry with no
// pixels, or a stride below the width, needs nothing and returns true.
bool Ensure(WorkBuffers& buffers, const FrameGeometry& geometry, CombMapNeed comb_map = CombMapNeed::kNotNeeded);

// Whether the buffers already serve such a frame, without growing them.
bool Serves(const WorkBuffers& buffers, const FrameGeometry& geometry, CombMapNeed comb_map);

// Whether the row scratch holds rows of this width: the fast paths take the
// plain way when buffers were grown for a narrower frame.
inline bool RowScratchServes(const WorkBuffers& buffers, int32_t width) {
    return buffers.row_scratch != nullptr && buffers.row_scratch_pitch >= width;
}

// Gives all memory back; the buffers hold nothing afterwards but keep their
// allocator and allocation count.
void Release(WorkBuffers& buffers);

// The number of comb map slots a frame of this geometry indexes.
int64_t CombMapSlots(const FrameGeometry& geometry);

}  // namespace medianfilter
