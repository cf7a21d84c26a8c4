// A Windows host for the plug-in: loads the DLL the way the editing host
// does, checks its table, and drives its callbacks with its own records,
// comparing every frame with the scalar filter built into this program.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "wintest/check_log.h"
#include "wintest/fault_report.h"
#include "wintest/frame_cases.h"
#include "wintest/host_layout.h"
#include "wintest/kernel_level_checks.h"
#include "wintest/level_rounds.h"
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
// of frame between one FilterInit and one FilterExit, once per level the
// processor runs, the plug-in capped at that level through the environment
// it reads at FilterInit. The reference stays scalar whatever the cap.
void RunSecondLoad(const char* path, wintest::CheckLog& log) {
    using wintest::table::kExitCallback;
    using wintest::table::kInitCallback;
    const wintest::PluginLibrary plugin(path);
    if (!CheckLoaded(plugin, log)) {
        return;
    }
    for (const medianfilter::CpuLevel level : wintest::LevelsToRun()) {
        log.BeginCase(std::string("round at level ") + medianfilter::CpuLevelName(level));
        log.Expect(wintest::SetCpuCap(level), "the cap reaches the run-time's environment");
        log.Expect(plugin.CallCallback(kInitCallback, wintest::CallWords{kNoArgument}).value == 1, "FilterInit");
        wintest::RunFrameCases(plugin, log);
        log.BeginCase(std::string("FilterExit after the frames at level ") + medianfilter::CpuLevelName(level));
        log.Expect(plugin.CallCallback(kExitCallback, wintest::CallWords{kNoArgument}).value == 1, "FilterExit");
    }
    wintest::ClearCpuCap();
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
    wintest::RunKernelLevelChecks(log);
    return log.Finish();
}
