#pragma once

#include <array>
#include <cstdint>

#include "filter/filter_state.h"
#include "filter/median_pass.h"
#include "filter/work_buffers.h"
#include "tests/filter/test_image.h"

namespace medianfilter::testing {

// Fills the target before a pass, so that a pixel the pass forgot to write
// shows up.
inline constexpr Pixel kUnwrittenPixel{-0x3333, 0x0777, -0x0777};

enum class Window { kCross, k3x3 };
enum class Mode { kProgressive, kField };

inline int32_t RowStep(Mode mode) {
    return mode == Mode::kField ? kFieldRowStep : kProgressiveRowStep;
}

// A FilterState and host settings for calling the median pass directly.
class PassFixture {
public:
    explicit PassFixture(int32_t threshold = kDefaultThreshold) {
        const FilterSettings defaults = DefaultSettings();
        sliders_ = defaults.slider_values;
        checkboxes_ = defaults.checkbox_values;
        sliders_[kSliderThreshold] = threshold;
        Update();
    }

    void SetWindow(Window window) { checkboxes_[kCheckWindow3x3] = window == Window::k3x3 ? kCheckboxOn : kCheckboxOff; }
    void SetUseNeighbours(bool on) { checkboxes_[kCheckUseNeighbours] = on ? kCheckboxOn : kCheckboxOff; }
    void Update() { ComputeDerivedParameters(state_, sliders_.data(), checkboxes_.data()); }

    // Runs one pass into a fresh target (padding and unwritten pixels marked).
    TestImage Run(const TestImage& source, Mode mode, const TestImage* prev = nullptr,
                  const TestImage* next = nullptr) {
        const FrameGeometry& geometry = source.geometry();
        TestImage target(geometry.width, geometry.height, geometry.stride, kUnwrittenPixel);
        last_replaced_ = Pass(geometry, source.data(), target.data(), mode, prev ? prev->data() : nullptr,
                              next ? next->data() : nullptr);
        return target;
    }

    // One reference pass with the options resolved as the frame sequence
    // resolves them from the checkboxes.
    int64_t Pass(const FrameGeometry& geometry, const Pixel* source, Pixel* target, Mode mode,
                 const Pixel* prev = nullptr, const Pixel* next = nullptr) {
        EXPECT_TRUE(Ensure(buffers_, geometry));
        const bool gate = IsOn(checkboxes_.data(), kCheckUseNeighbours) && prev != nullptr;
        const MedianPassJob job{source,    target,           gate ? prev : nullptr,     gate ? next : nullptr,
                                geometry, state_.median_threshold, state_.temporal_threshold, &buffers_};
        return MedianPass(job, MedianPassMode{IsOn(checkboxes_.data(), kCheckWindow3x3), mode == Mode::kField, gate});
    }

    PassFixture(const PassFixture&) = delete;
    PassFixture& operator=(const PassFixture&) = delete;
    ~PassFixture() { Release(buffers_); }

    FilterState& state() { return state_; }
    int64_t last_replaced() const { return last_replaced_; }

    static constexpr int32_t kDefaultThreshold = DefaultSettings().slider_values[kSliderThreshold];

private:
    FilterState state_{};
    WorkBuffers buffers_{};
    std::array<int32_t, kSliderCount> sliders_{};
    std::array<int32_t, kCheckboxCount> checkboxes_{};
    int64_t last_replaced_ = 0;
};

}  // namespace medianfilter::testing
