/*
 * Loads a frei0r plug-in at run time and lets tests drive it through plain function pointers.
 * Loading resolves the entry points by name and records the first problem as text; callers check
 * that text first, because after a failure some pointers are null and making an instance would
 * call through one. An EffectHandle keeps a reference to its LoadedEffect and calls into the
 * library when it is destroyed, so it must go before the effect that unloads the library.
 */
#include "tests/frei0r/loaded_effect.h"

#include <dlfcn.h>

namespace frei0r_test {
namespace {

// The pointer's own type picks the cast, so each member's declaration must match the plug-in's
// signature. Only the first missing name is kept.
template <typename Function>
void Resolve(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr && error.empty()) {
        error = std::string(name) + " is not exported";
    }
}

}  // namespace

LoadedEffect::LoadedEffect(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = dlerror();
        return;
    }
    Resolve(handle_, "f0r_init", init, error_);
    Resolve(handle_, "f0r_deinit", deinit, error_);
    Resolve(handle_, "f0r_get_plugin_info", get_plugin_info, error_);
    Resolve(handle_, "f0r_get_param_info", get_param_info, error_);
    Resolve(handle_, "f0r_construct", construct, error_);
    Resolve(handle_, "f0r_destruct", destruct, error_);
    Resolve(handle_, "f0r_set_param_value", set_param_value, error_);
    Resolve(handle_, "f0r_get_param_value", get_param_value, error_);
    Resolve(handle_, "f0r_update", update, error_);
    Resolve(handle_, "f0r_update2", update2, error_);
    // The plug-in is initialised only when every entry point was found; the destructor tests the
    // same condition, so deinit never runs without init.
    if (error_.empty()) {
        init();
    }
}

LoadedEffect::~LoadedEffect() {
    if (handle_ != nullptr) {
        if (error_.empty()) {
            deinit();
        }
        dlclose(handle_);
    }
}

EffectHandle::EffectHandle(const LoadedEffect& effect, unsigned int width, unsigned int height)
    : effect_(effect), instance_(effect.construct(width, height)) {}

EffectHandle::~EffectHandle() {
    if (instance_ != nullptr) {
        effect_.destruct(instance_);
    }
}

void EffectHandle::Set(int parameter, double value) {
    effect_.set_param_value(instance_, &value, parameter);
}

double EffectHandle::Get(int parameter) const {
    // Set beforehand, so a plug-in that ignores the index leaves -1.0 to be seen.
    double value = kUnanswered;
    effect_.get_param_value(instance_, &value, parameter);
    return value;
}

void EffectHandle::Update(const std::vector<uint32_t>& input, std::vector<uint32_t>& output, double time) {
    effect_.update(instance_, time, input.data(), output.data());
}

std::vector<uint32_t> EffectHandle::Filtered(const std::vector<uint32_t>& input) {
    std::vector<uint32_t> output(input.size());
    Update(input, output);
    return output;
}

}  // namespace frei0r_test
