#pragma once

#include <string>

#include "plugin/host_records.h"

namespace plugin_test {

using medianfilter::plugin::FilterTable;

// The plug-in library reached only through its export, as a host reaches
// it. Each instance loads its own copy of the file, so its state is exactly
// as at load whatever other tests of the same process did before.
class LoadedPlugin {
public:
    LoadedPlugin();
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool loaded() const { return get_filter_table_ != nullptr; }
    const std::string& error() const { return error_; }
    FilterTable* GetFilterTable() const { return get_filter_table_(); }
    // Whether the address lies inside this copy of the library.
    bool Contains(const void* address) const;

private:
    using GetFilterTableFunction = FilterTable* (*)();

    std::string copy_path_;
    void* handle_ = nullptr;
    GetFilterTableFunction get_filter_table_ = nullptr;
    std::string error_;
};

}  // namespace plugin_test
