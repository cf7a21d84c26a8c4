#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "wintest/host_call.h"

namespace wintest {

// The plug-in as the host meets it: a DLL loaded by path, its one export
// found by name, and the table and callbacks reached through raw addresses.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return module_ != nullptr; }
    uint32_t ExportAddress() const { return export_address_; }

    // GetFilterTable called as the host calls it.
    HostCallResult CallGetFilterTable() const;
    unsigned char* Table() const;

    // Whether the address lies in the library's own mapped image, and
    // whether the page there may be written.
    bool InsideImage(uint32_t address) const;
    bool Writable(uint32_t address) const;

    // The callback whose address stands at `offset` of the library's table.
    HostCallResult CallCallback(std::size_t offset, const CallWords& words) const;

private:
    HMODULE module_ = nullptr;
    uint32_t export_address_ = 0;
};

}  // namespace wintest
