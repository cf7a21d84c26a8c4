/*
 * Copies the plug-in to a fresh temporary file, loads that copy with dlopen and finds its one
 * export by name. The dynamic loader shares one instance among repeated loads of the same file, so
 * a file of its own is what gives each object separate library state. Failures end up in error_,
 * and the destructor undoes the steps that were reached.
 */
#include "tests/plugin/loaded_plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace plugin_test {
namespace {

std::string MakeCopyOfPlugin(std::string& error) {
    std::string path = (std::filesystem::temp_directory_path() / "medianfilter_plugin_XXXXXX.so").string();
    // mkstemps must know how many characters follow the XXXXXX; ".so" is 3.
    constexpr int kSuffixLength = 3;
    const int descriptor = mkstemps(path.data(), kSuffixLength);
    if (descriptor < 0) {
        error = "cannot create a copy of the plug-in";
        return {};
    }
    // Only the unique name is wanted. The empty file stays in place to reserve it, so the copy has
    // to overwrite.
    close(descriptor);
    std::error_code copy_error;
    std::filesystem::copy_file(MEDIANFILTER_PLUGIN_PATH, path, std::filesystem::copy_options::overwrite_existing,
                               copy_error);
    if (copy_error) {
        error = "cannot copy " MEDIANFILTER_PLUGIN_PATH ": " + copy_error.message();
    }
    // Returned even after a failed copy, so that the destructor still removes the temporary file.
    return path;
}

}  // namespace

LoadedPlugin::LoadedPlugin() {
    copy_path_ = MakeCopyOfPlugin(error_);
    if (!error_.empty()) {
        return;
    }
    handle_ = dlopen(copy_path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = dlerror();
        return;
    }
    get_filter_table_ = reinterpret_cast<GetFilterTableFunction>(dlsym(handle_, "GetFilterTable"));
    if (get_filter_table_ == nullptr) {
        error_ = "GetFilterTable not exported";
    }
}

LoadedPlugin::~LoadedPlugin() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
    if (!copy_path_.empty()) {
        std::filesystem::remove(copy_path_);
    }
}

bool LoadedPlugin::Contains(const void* address) const {
    Dl_info info{};
    // dli_fname is the path the library was loaded by, which tells this copy from any other.
    return address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
           copy_path_ == info.dli_fname;
}

}  // namespace plugin_test
