// A Windows host for the plug-in: loads the DLL the way the editing host
// does, checks its table, and drives its callbacks with its own records,
// comparing every frame with the scalar filter built into this program.

#include <cstdio>
#include <cstdlib>

#include "wintest/check_log.h"
#include "wintest/fault_report.h"
#include "wintest/frame_cases.h"
#include "wintest/host_layout.h"
#include "wintest/lifecycle_checks.h"
#include "wintest/plugin_library.h"
#include "wintest/table_checks.h"

namespace {

constexpr uint32_t kNoArgument = 0;

bool CheckLoaded(const wintest::PluginLibrary& plugin, wintest::CheckLog& log) {
    log.BeginCase("LoadLibrary and GetProcAddress");
    return log.Expect(plugin.loaded(), "the plug-in loads") &&
           log.Expect(plugin.ExportAddress() != 0, "GetFilterTable is exported by name");
}

// The first load: the table, then the lifecycle from a state as at load.
void RunFirstLoad(const char* path, wintest::CheckLog& log) {
    const wintest::PluginLibrary plugin(path);
    if (CheckLoaded(plugin, log)) {
        wintest::RunTableChecks(plugin, log);
        wintest::RunLifecycleChecks(plugin, log);
    }
}

// A second load of the same file, after the first was unloaded: every kind
// of frame between one FilterInit and one FilterExit.
void RunSecondLoad(const char* path, wintest::CheckLog& log) {
    using wintest::table::kExitCallback;
    using wintest::table::kInitCallback;
    const wintest::PluginLibrary plugin(path);
    if (!CheckLoaded(plugin, log)) {
        return;
    }
    log.Expect(plugin.CallCallback(kInitCallback, wintest::CallWords{kNoArgument}).value == 1, "FilterInit");
    wintest::RunFrameCases(plugin, log);
    log.BeginCase("FilterExit after the frames");
    log.Expect(plugin.CallCallback(kExitCallback, wintest::CallWords{kNoArgument}).value == 1, "FilterExit");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN.auf\n", argv[0]);
        return EXIT_FAILURE;
    }
    wintest::InstallFaultReport();
    wintest::CheckLog log;
    RunFirstLoad(argv[1], log);
    RunSecondLoad(argv[1], log);
    return log.Finish();
}
