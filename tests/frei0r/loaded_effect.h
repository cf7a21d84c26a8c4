#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <frei0r.h>
}

namespace frei0r_test {

// The frei0r plug-in file reached only through its entry points, as
// ffmpeg and MLT reach it: dlopen and dlsym.
class LoadedEffect {
public:
    explicit LoadedEffect(const std::string& path);
    ~LoadedEffect();
    LoadedEffect(const LoadedEffect&) = delete;
    LoadedEffect& operator=(const LoadedEffect&) = delete;

    // Empty when every entry point was found.
    const std::string& error() const { return error_; }

    int (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*get_plugin_info)(f0r_plugin_info_t*) = nullptr;
    void (*get_param_info)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned int, unsigned int) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*set_param_value)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*get_param_value)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*) = nullptr;
    void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*) = nullptr;

private:
    void* handle_ = nullptr;
    std::string error_;
};

// One effect instance of a loaded plug-in, destructed with the object.
class EffectHandle {
public:
    EffectHandle(const LoadedEffect& effect, unsigned int width, unsigned int height);
    ~EffectHandle();
    EffectHandle(const EffectHandle&) = delete;
    EffectHandle& operator=(const EffectHandle&) = delete;

    // What Get returns when the plug-in wrote no value.
    static constexpr double kUnanswered = -1.0;

    bool constructed() const { return instance_ != nullptr; }
    void Set(int parameter, double value);
    double Get(int parameter) const;
    // One f0r_update call; `output` must hold as many pixels as `input`.
    void Update(const std::vector<uint32_t>& input, std::vector<uint32_t>& output, double time = 0.0);
    std::vector<uint32_t> Filtered(const std::vector<uint32_t>& input);

private:
    const LoadedEffect& effect_;
    f0r_instance_t instance_;
};

}  // namespace frei0r_test
