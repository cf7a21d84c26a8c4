#pragma once

namespace wintest {

// A fault inside the plug-in (or this host) ends the run with a line that
// says what and where, instead of a silent crash under wine.
void InstallFaultReport();

}  // namespace wintest
