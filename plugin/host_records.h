#pragma once

// The records and services of the host's plug-in interface. On the real
// (32-bit x86 Windows) target every record is a run of little-endian 32-bit
// words at fixed offsets; the static_asserts below hold the layout to them.
// Natively built for tests, pointers take their own width and the host in
// the same process uses these same declarations.

#include <cstddef>
#include <cstdint>

#include "filter/pixel.h"

#if defined(_WIN32) && defined(__i386__)
#define MEDIANFILTER_HOST_CALL __cdecl
#define MEDIANFILTER_HOST_TARGET 1
// The host promises only a 4-byte aligned stack; every function it enters
// realigns it, so the compiler's 16-byte assumption holds inside.
#define MEDIANFILTER_HOST_ENTRY __attribute__((force_align_arg_pointer))
#else
#define MEDIANFILTER_HOST_CALL
#define MEDIANFILTER_HOST_TARGET 0
#define MEDIANFILTER_HOST_ENTRY
#endif

namespace medianfilter::plugin {

struct FilterTable;
using FilterRecord = FilterTable;
struct FrameRecord;

using ProcCallback = int32_t(MEDIANFILTER_HOST_CALL*)(FilterRecord*, FrameRecord*);
using InitCallback = int32_t(MEDIANFILTER_HOST_CALL*)(FilterRecord*);
using ExitCallback = int32_t(MEDIANFILTER_HOST_CALL*)(FilterRecord*);
using UpdateCallback = int32_t(MEDIANFILTER_HOST_CALL*)(FilterRecord*);
using GetFrameImageService = Pixel*(MEDIANFILTER_HOST_CALL*)(void* edit_handle, int32_t frame_number);
using IsWritingOutputService = int32_t(MEDIANFILTER_HOST_CALL*)(void* edit_handle);

inline constexpr int32_t kFilterTableReservedTailWords = 10;

// The plug-in's description of itself; the host hands each callback a record
// of the same layout (its own copy or this table) with +68, +72 and +96 filled.
struct FilterTable {
    uint32_t table_flags;
    uint32_t reserved_4;
    uint32_t reserved_8;
    const char* display_name;
    int32_t slider_count;
    const char* const* slider_labels;
    const int32_t* slider_defaults;
    const int32_t* slider_minimums;
    const int32_t* slider_maximums;
    int32_t checkbox_count;
    const char* const* checkbox_labels;
    const int32_t* checkbox_defaults;
    ProcCallback proc_callback;
    InitCallback init_callback;
    ExitCallback exit_callback;
    UpdateCallback update_callback;
    uint32_t reserved_64;
    int32_t* slider_values;
    int32_t* checkbox_values;
    uint32_t reserved_76;
    uint32_t reserved_80;
    const char* info_text;
    uint32_t reserved_88;
    uint32_t reserved_92;
    struct HostServices* host_services;
    uint32_t reserved_tail[kFilterTableReservedTailWords];
};

// The host's record of one frame; the filter uses only the named words.
struct FrameRecord {
    uint32_t reserved_0;
    Pixel* current_image;
    Pixel* work_image;
    int32_t width;
    int32_t height;
    int32_t stride;
    uint32_t reserved_24;
    int32_t frame_index;
    int32_t frame_count;
    uint32_t reserved_36[6];
    void* edit_handle;
};

// The host's table of services; only two entries are ever called.
struct HostServices {
    void* reserved_0;
    GetFrameImageService get_frame_image;
    void* reserved_8;
    void* reserved_12;
    void* reserved_16;
    IsWritingOutputService is_writing_output;
};

#if MEDIANFILTER_HOST_TARGET
static_assert(sizeof(FilterTable) == 140, "the table is 35 words");
static_assert(offsetof(FilterTable, display_name) == 12);
static_assert(offsetof(FilterTable, slider_count) == 16);
static_assert(offsetof(FilterTable, checkbox_count) == 36);
static_assert(offsetof(FilterTable, proc_callback) == 48);
static_assert(offsetof(FilterTable, update_callback) == 60);
static_assert(offsetof(FilterTable, slider_values) == 68);
static_assert(offsetof(FilterTable, checkbox_values) == 72);
static_assert(offsetof(FilterTable, info_text) == 84);
static_assert(offsetof(FilterTable, host_services) == 96);
static_assert(offsetof(FrameRecord, current_image) == 4);
static_assert(offsetof(FrameRecord, work_image) == 8);
static_assert(offsetof(FrameRecord, width) == 12);
static_assert(offsetof(FrameRecord, height) == 16);
static_assert(offsetof(FrameRecord, stride) == 20);
static_assert(offsetof(FrameRecord, frame_index) == 28);
static_assert(offsetof(FrameRecord, frame_count) == 32);
static_assert(offsetof(FrameRecord, edit_handle) == 60);
static_assert(sizeof(FrameRecord) == 64);
static_assert(offsetof(HostServices, get_frame_image) == 4);
static_assert(offsetof(HostServices, is_writing_output) == 20);
#endif

}  // namespace medianfilter::plugin
