// The frei0r entry points: C functions over EffectInstance. None of them
// lets an exception out to the host.

// The header declares the functions without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include "frei0r/effect_instance.h"
#include "frei0r/parameters.h"

namespace {

using medianfilter::frei0r::EffectInstance;
using medianfilter::frei0r::kParameterCount;
using medianfilter::frei0r::kParameters;
using medianfilter::frei0r::ParameterKind;

// f0r_init acquires nothing, so it has no failure to report and returns this value on every call.
constexpr int kInitDone = 1;

// f0r_get_plugin_info hands out bare pointers to these texts, so they need static storage that
// outlives the call.
constexpr char kPluginName[] = "Median filter";
constexpr char kPluginAuthor[] = "the medianfilter project";
constexpr char kPluginExplanation[] =
    "Removes isolated vertical luma impulses (dropout specks) by a selective median; recognises interlaced "
    "frames by their combing and filters them field by field. Works on one 8-bit RGB frame at a time.";

// The cast checks nothing: the handle must be one that f0r_construct returned and f0r_destruct has
// not yet deleted. Null stays null.
EffectInstance* AsInstance(f0r_instance_t instance) {
    return static_cast<EffectInstance*>(instance);
}

bool IsParameter(int index) {
    return index >= 0 && index < kParameterCount;
}

}  // namespace

extern "C" {

int f0r_init() {
    return kInitDone;
}

// Nothing is left to free here: each instance ends in its own f0r_destruct, and the parameter
// explanations are statics that live until the library is unloaded.
void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = kPluginName;
    info->author = kPluginAuthor;
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = MEDIANFILTER_VERSION_MAJOR;
    info->minor_version = MEDIANFILTER_VERSION_MINOR;
    info->num_params = kParameterCount;
    info->explanation = kPluginExplanation;
}

void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
    if (!IsParameter(param_index)) {
        return;
    }
    info->name = medianfilter::frei0r::ParameterName(param_index);
    info->type = kParameters[param_index].kind == ParameterKind::kSlider ? F0R_PARAM_DOUBLE : F0R_PARAM_BOOL;
    // The first call builds the texts of all parameters and may run out of memory. Name and type
    // are already filled in by then, so only the explanation becomes null, and the next call tries
    // to build the texts again.
    try {
        info->explanation = medianfilter::frei0r::ParameterExplanation(param_index);
    } catch (...) {
        info->explanation = nullptr;
    }
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    try {
        // Ownership passes to the host, which gives it back through f0r_destruct. A null from
        // Create reaches the host as a null handle, just as an exception does.
        return EffectInstance::Create(width, height).release();
    } catch (...) {
        return nullptr;
    }
}

void f0r_destruct(f0r_instance_t instance) {
    // The cast back to the real type is what makes the destructor run. Deleting null does nothing.
    delete AsInstance(instance);
}

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (instance == nullptr || param == nullptr) {
        return;
    }
    // Booleans and doubles are both handed over as a double.
    AsInstance(instance)->SetParameter(param_index, *static_cast<const double*>(param));
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    // The index is checked here, unlike in f0r_set_param_value, so that an index outside the table
    // leaves the host's variable unwritten.
    if (instance == nullptr || param == nullptr || !IsParameter(param_index)) {
        return;
    }
    *static_cast<double*>(param) = AsInstance(instance)->GetParameter(param_index);
}

void f0r_update(f0r_instance_t instance, double /*time*/, const uint32_t* inframe, uint32_t* outframe) {
    if (instance == nullptr || inframe == nullptr || outframe == nullptr) {
        return;
    }
    AsInstance(instance)->Update(inframe, outframe);
}

void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1, const uint32_t* /*inframe2*/,
                 const uint32_t* /*inframe3*/, uint32_t* outframe) {
    f0r_update(instance, time, inframe1, outframe);
}

}  // extern "C"
