/*
 * Takes a freshly loaded library through one life in a fixed order: initialise, run frames, exit.
 * Later steps lean on state left by earlier ones, so the order matters. The table's address is
 * noted before FilterInit and compared after FilterExit. The frame cases that carry nullopt come
 * before the one that gives settings in its place, and that one borrows the library's own table,
 * which must be restored before the exit check reads it.
 */
#include "wintest/lifecycle_checks.h"

#include <vector>

#include "wintest/frame_case.h"
#include "wintest/host_layout.h"

namespace wintest {
namespace {

using namespace medianfilter;

constexpr int32_t kCallbackDone = 1;
constexpr uint32_t kStackOffset = 4;
constexpr uint32_t kJunkWord = 0xDEADBEEF;
constexpr uint32_t kUnmappedAddress = 0x10;  // the first page is never mapped
constexpr int32_t kPreviewing = 0;

// Rows start 100 pixels apart but hold only 96, so 4 spare pixels end each row and a mix-up of
// width and stride shows.
constexpr FrameGeometry kMedium{96, 72, 100};
constexpr SettingValues D = kDefaultSettings;

// Runs first because later results rest on it: the probe, called as the plug-in is, returns how
// far its own stack lies from a 16-byte boundary.
void CheckHarness(CheckLog& log) {
    log.BeginCase("this host calls with a stack 4 bytes off a 16-byte boundary");
    log.Expect(CallAsHost(StackProbeAddress(), CallWords{}).value == kStackOffset, "entry stack offset is 4");
}

void CheckLifecycleCall(CheckLog& log, const char* what, const HostCallResult& result) {
    log.Expect(result.value == kCallbackDone, std::string(what) + " returns 1");
    // A callee that popped its own arguments, as stdcall does, would show up here as a nonzero
    // drift.
    log.Expect(result.stack_drift == 0, std::string(what) + " leaves its arguments to the caller (cdecl)");
}

// Both ignore their argument: handed an unmapped address, they must not fault.
void CheckInit(const PluginLibrary& plugin, CheckLog& log) {
    log.BeginCase("FilterInit reads nothing it is passed");
    CheckLifecycleCall(log, "FilterInit",
                       plugin.CallCallback(table::kInitCallback,
                                           CallWords{kUnmappedAddress, kJunkWord, kJunkWord, kJunkWord}));
}

void CheckExit(const PluginLibrary& plugin, CheckLog& log, uint32_t table_at_load) {
    log.BeginCase("FilterExit, and the table after it");
    CheckLifecycleCall(log, "FilterExit",
                       plugin.CallCallback(table::kExitCallback,
                                           CallWords{kUnmappedAddress, kJunkWord, kJunkWord, kJunkWord}));
    // FilterExit does not unload the DLL; only the PluginLibrary destructor does, so the table can
    // still be fetched and read here.
    const uint32_t table = plugin.CallGetFilterTable().value;
    log.Expect(table == table_at_load, "GetFilterTable returns the address it gave before FilterInit");
    for (std::size_t offset : table::kHostWords) {
        log.Expect(ReadWord(WordAddress<void>(table), offset) == 0,
                   "word +" + std::to_string(offset) + " of the library's table is 0");
    }
}

std::vector<FrameCase> BeforeFirstUpdateCases() {
    const SettingValues display = D.WithCheckbox(kCheckShowJudgement, 1);
    const SettingValues neighbours = D.WithCheckbox(kCheckUseNeighbours, 1);
    // Frame 1 of 3 has a neighbour on either side, 0 and 2, while frame 0 of 1 has none.
    return {
        {"before the first FilterUpdate: no pass, the judgement runs", Content::kImpulses, kMedium, 0, 1,
         std::nullopt, D, kPreviewing, 0, kJudgedProgressive},
        {"before the first FilterUpdate: two-pass scratch, no pass", Content::kWoven, kMedium, 0, 1, std::nullopt,
         D, kPreviewing, 0, kJudgedInterlaced},
        {"before the first FilterUpdate: neighbours still asked for", Content::kImpulses, kMedium, 1, 3,
         std::nullopt, neighbours, kPreviewing, 0, kJudgedProgressive},
        {"before the first FilterUpdate: the display still shown", Content::kWoven, kMedium, 0, 1, std::nullopt,
         display, kPreviewing, 0, kShowsDisplay},
    };
}

// A host may hand the library's own table back as the FilterRecord, having
// filled its three words in place; afterwards it clears them again.
void RunOnLibraryTable(const PluginLibrary& plugin, CheckLog& log) {
    const SettingValues window = D.WithCheckbox(kCheckWindow3x3, 1).WithCheckbox(kCheckUseNeighbours, 1);
    const FrameCase on_table{"the library's own table as the FilterRecord, 3x3 window", Content::kImpulses,
                             kMedium, 1, 3, window, window, kPreviewing, kJunkWord, kReplacesPixels};
    unsigned char* table = plugin.Table();
    RunFrameCase(plugin, on_table, log, table);
    // Without this the words would still be filled when CheckExit reads them, and its zero checks
    // would fail.
    for (std::size_t offset : table::kHostWords) {
        WriteWord(table, offset, 0);
    }
}

}  // namespace

void RunLifecycleChecks(const PluginLibrary& plugin, CheckLog& log) {
    CheckHarness(log);
    const uint32_t table_at_load = plugin.CallGetFilterTable().value;
    CheckInit(plugin, log);
    for (const FrameCase& frame_case : BeforeFirstUpdateCases()) {
        RunFrameCase(plugin, frame_case, log);
    }
    RunOnLibraryTable(plugin, log);
    CheckExit(plugin, log, table_at_load);
}

}  // namespace wintest
