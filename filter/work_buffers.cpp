/*
 * Owns the growth and release of one filter instance's scratch memory. Ensure compares the frame
 * with the recorded capacities and grows just the blocks that are too small; Serves makes the same
 * comparison without growing. Each growth gets the new block before freeing the old one, then
 * updates the pointers and the capacity together. Blocks go back through the allocator set at that
 * moment, so it must not change while memory is held; call Release first.
 */
#include "filter/work_buffers.h"

#include <limits>
#include <new>

namespace medianfilter {
namespace {

constexpr int32_t kColumnBufferCount = 3;
constexpr std::size_t kInt16PerAlignment = kBufferAlignment / sizeof(int16_t);

// The nothrow form turns a failed allocation into null, which the growth functions report as
// false.
void* AllocateFromHeap(void* /*context*/, std::size_t bytes) {
    return ::operator new(bytes, std::align_val_t{kBufferAlignment}, std::nothrow);
}

// Memory from the aligned operator new must be deleted with the same alignment.
void ReleaseToHeap(void* /*context*/, void* memory) {
    ::operator delete(memory, std::align_val_t{kBufferAlignment});
}

// Allocate and Free each test their own function pointer, so an allocator must set both or
// neither; otherwise a block would be returned to a different heap than it came from.
void* Allocate(WorkBuffers& buffers, std::size_t bytes) {
    void* memory = buffers.allocator.allocate != nullptr ? buffers.allocator.allocate(buffers.allocator.context, bytes)
                                                         : AllocateFromHeap(nullptr, bytes);
    if (memory != nullptr) {
        ++buffers.allocations;
    }
    return memory;
}

// Null marks a block that was never allocated, so a custom release function is not called for it.
void Free(WorkBuffers& buffers, void* memory) {
    if (memory == nullptr) {
        return;
    }
    if (buffers.allocator.release != nullptr) {
        buffers.allocator.release(buffers.allocator.context, memory);
    } else {
        ReleaseToHeap(nullptr, memory);
    }
}

// Entries rounded up to whole alignment units, so that each buffer carved
// out of one block starts aligned and a vector load may run to its end.
int64_t AlignedEntries(int64_t entries) {
    // With 32 entries to a unit, 580 rows become 608 entries and 1900 columns become 1920.
    const int64_t unit = static_cast<int64_t>(kInt16PerAlignment);
    return (entries + unit - 1) / unit * unit;
}

// The byte count of `count` items of `item_bytes`, or 0 when it does not fit
// this platform's address space.
std::size_t BlockBytes(int64_t count, std::size_t item_bytes) {
    // Dividing the limit instead of multiplying the count keeps the test itself from overflowing
    // where size_t has 32 bits.
    if (count <= 0 || static_cast<uint64_t>(count) > std::numeric_limits<std::size_t>::max() / item_bytes) {
        return 0;
    }
    return static_cast<std::size_t>(count) * item_bytes;
}

bool HasPixels(const FrameGeometry& geometry) {
    return geometry.width > 0 && geometry.height > 0 && geometry.stride >= geometry.width;
}

// One block holds three columns a pitch apart: for 580 rows they start at entries 0, 608 and 1216.
// Old contents are not carried over.
bool GrowColumnBuffers(WorkBuffers& buffers, int32_t rows) {
    const int64_t pitch = AlignedEntries(rows);
    const std::size_t bytes = BlockBytes(pitch * kColumnBufferCount, sizeof(int16_t));
    void* block = bytes != 0 ? Allocate(buffers, bytes) : nullptr;
    if (block == nullptr) {
        return false;
    }
    Free(buffers, buffers.column_block);
    buffers.column_block = block;
    auto* entries = static_cast<int16_t*>(block);
    buffers.column_diff = entries;
    buffers.line_buffer_a = entries + pitch;
    buffers.line_buffer_b = entries + 2 * pitch;
    // Records the rows asked for, not the rounded pitch.
    buffers.row_capacity = rows;
    return true;
}

bool GrowRowScratch(WorkBuffers& buffers, int32_t width) {
    const int64_t pitch = AlignedEntries(width);
    const std::size_t bytes = BlockBytes(pitch * kScratchRows, sizeof(int16_t));
    void* block = bytes != 0 ? Allocate(buffers, bytes) : nullptr;
    if (block == nullptr) {
        return false;
    }
    Free(buffers, buffers.row_scratch_block);
    buffers.row_scratch_block = block;
    buffers.row_scratch = static_cast<int16_t*>(block);
    // Here the rounded pitch is the capacity, so scratch grown for width 1900 also serves width
    // 1920 without a new allocation.
    buffers.row_scratch_pitch = pitch;
    return true;
}

bool GrowCombMap(WorkBuffers& buffers, int64_t slots) {
    const std::size_t bytes = BlockBytes(slots, sizeof(Pixel));
    void* block = bytes != 0 ? Allocate(buffers, bytes) : nullptr;
    if (block == nullptr) {
        return false;
    }
    Free(buffers, buffers.comb_map_block);
    buffers.comb_map_block = block;
    buffers.comb_map = static_cast<Pixel*>(block);
    buffers.comb_map_slots = slots;
    return true;
}

}  // namespace

int64_t CombMapSlots(const FrameGeometry& geometry) {
    if (!HasPixels(geometry)) {
        return 0;
    }
    // The last row needs only its width, not a full stride: 720 by 480 with stride 860 gives 479 *
    // 860 + 720 = 412660 slots. The cast keeps the product in 64 bits.
    return static_cast<int64_t>(geometry.height - 1) * geometry.stride + geometry.width;
}

bool Serves(const WorkBuffers& buffers, const FrameGeometry& geometry, CombMapNeed comb_map) {
    if (!HasPixels(geometry)) {
        return true;
    }
    return buffers.row_capacity >= geometry.height && buffers.row_scratch_pitch >= geometry.width &&
           (comb_map == CombMapNeed::kNotNeeded || buffers.comb_map_slots >= CombMapSlots(geometry));
}

// The blocks grow independently, so one that grew before a later failure stays, and a repeated
// call goes on with those still too small.
bool Ensure(WorkBuffers& buffers, const FrameGeometry& geometry, CombMapNeed comb_map) {
    if (!HasPixels(geometry)) {
        return true;
    }
    if (buffers.row_capacity < geometry.height && !GrowColumnBuffers(buffers, geometry.height)) {
        return false;
    }
    if (buffers.row_scratch_pitch < geometry.width && !GrowRowScratch(buffers, geometry.width)) {
        return false;
    }
    const int64_t slots = CombMapSlots(geometry);
    if (comb_map == CombMapNeed::kNeeded && buffers.comb_map_slots < slots && !GrowCombMap(buffers, slots)) {
        return false;
    }
    return true;
}

void Release(WorkBuffers& buffers) {
    Free(buffers, buffers.column_block);
    Free(buffers, buffers.row_scratch_block);
    Free(buffers, buffers.comb_map_block);
    // The allocator and the count are saved first because the reset below clears every field. The
    // null blocks it leaves make a second Release harmless.
    const BufferAllocator allocator = buffers.allocator;
    const int64_t allocations = buffers.allocations;
    buffers = WorkBuffers{};
    buffers.allocator = allocator;
    buffers.allocations = allocations;
}

}  // namespace medianfilter
