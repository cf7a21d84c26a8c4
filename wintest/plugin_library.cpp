/*
 * Owns the module handle from load to destruction and reaches the plug-in through 32-bit address
 * words instead of typed pointers. A callback call starts from the export each time: it fetches
 * the table, reads the address at the given offset and calls that.
 */
#include "wintest/plugin_library.h"

#include "wintest/host_layout.h"

namespace wintest {

PluginLibrary::PluginLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {
    if (module_ != nullptr) {
        export_address_ = AddressWord(reinterpret_cast<void*>(GetProcAddress(module_, "GetFilterTable")));
    }
}

PluginLibrary::~PluginLibrary() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

HostCallResult PluginLibrary::CallGetFilterTable() const {
    return CallAsHost(export_address_, CallWords{});
}

unsigned char* PluginLibrary::Table() const {
    return WordAddress<unsigned char>(CallGetFilterTable().value);
}

bool PluginLibrary::InsideImage(uint32_t address) const {
    MEMORY_BASIC_INFORMATION info{};
    if (address == 0 || VirtualQuery(WordAddress<void>(address), &info, sizeof info) == 0) {
        return false;
    }
    // A module handle is the base address of its mapping, so this match ties the address to this
    // DLL and not to another image.
    return info.AllocationBase == module_ && info.Type == MEM_IMAGE;
}

bool PluginLibrary::Writable(uint32_t address) const {
    // Copy-on-write pages count as writable, since a write there succeeds and gives the process a
    // private copy.
    constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(WordAddress<void>(address), &info, sizeof info) == 0) {
        return false;
    }
    return (info.Protect & kWritable) != 0;
}

HostCallResult PluginLibrary::CallCallback(std::size_t offset, const CallWords& words) const {
    return CallAsHost(ReadWord(Table(), offset), words);
}

}  // namespace wintest
