/*
 * Wraps ProcessFrame in objects that a benchmark can prepare and time separately. One kind filters
 * the middle frame of a single clip, the other the middle frames of three clips in turn through
 * one filter state. The constructors choose the kernels, derive the parameters and set up the
 * buffers, which keeps that work out of the timed call. The clips are held by reference or pointer
 * and must outlive the runs.
 */
#include <array>
#include <cstring>
#include <vector>

#include "bench/bench_cases.h"
#include "filter/filter_state.h"
#include "filter/frame_sequence.h"

namespace medianfilter::bench {
namespace {

// Index 1 of 3 is the middle frame, the one with a neighbour on both sides.
constexpr int32_t kFrameIndex = 1;
constexpr int32_t kFrameCount = 3;
constexpr int32_t kPreviewing = 0;

// The clip around the frame; the host is previewing, so the display shows.
class ClipServices final : public FrameServices {
public:
    explicit ClipServices(const BenchClip& clip) : clip_(clip) {}
    // Serves frames 0 and 2 only; another number, the current frame's included, gives null.
    const Pixel* GetFrameImage(int32_t frame_number) override {
        if (frame_number == kFrameIndex - 1) {
            return clip_.previous.data();
        }
        return frame_number == kFrameIndex + 1 ? clip_.next.data() : nullptr;
    }
    int32_t IsWritingOutput() override { return kPreviewing; }

private:
    const BenchClip& clip_;
};

FilterSettings CaseSettings(const FrameCase& frame_case) {
    FilterSettings settings = DefaultSettings();
    settings.slider_values[kSliderPasses] = frame_case.passes;
    settings.checkbox_values[kCheckWindow3x3] = frame_case.window_3x3 ? kCheckboxOn : kCheckboxOff;
    settings.checkbox_values[kCheckUseNeighbours] = frame_case.temporal_gate ? kCheckboxOn : kCheckboxOff;
    settings.checkbox_values[kCheckShowJudgement] = frame_case.show_judgement ? kCheckboxOn : kCheckboxOff;
    return settings;
}

class FrameRun final : public BenchRun {
public:
    FrameRun(const FrameCase& frame_case, const BenchClip& clip, CpuLevel level)
        : clip_(clip), services_(clip), settings_(CaseSettings(frame_case)), current_(clip.current),
          work_(clip.current.size()) {
        ChooseKernels(state_, level);
        ComputeDerivedParameters(state_, settings_.slider_values.data(), settings_.checkbox_values.data());
        // The map is requested for every case, also for those that do not show the judgement.
        Ensure(buffers_, clip.geometry, CombMapNeed::kNeeded);
    }
    ~FrameRun() override { Release(buffers_); }

    // Every second pass writes into the frame's own buffer.
    void Prepare() override {
        // Copying into the existing storage restores the input without an allocation. The sizes
        // match because current_ began as a copy of the same frame.
        std::memcpy(current_.data(), clip_.current.data(), current_.size() * sizeof(Pixel));
    }
    void Run() override {
        FrameBuffers frame{current_.data(), work_.data(), clip_.geometry, kFrameIndex, kFrameCount};
        // The state and buffers carry over from one call to the next, so after the first call the
        // filter starts from what the same frame left behind.
        ProcessFrame(state_, buffers_, settings_.Live(), frame, services_, nullptr);
    }

private:
    const BenchClip& clip_;
    ClipServices services_;
    FilterSettings settings_;
    FilterState state_{};
    WorkBuffers buffers_{};
    std::vector<Pixel> current_;
    std::vector<Pixel> work_;
};

// One instance fed the frames of several clips in turn, as a stream whose
// content changes at every frame.
class StreamRun final : public BenchRun {
public:
    // The case itself is not needed: the clips already hold its contents in order.
    StreamRun(const StreamCase& /*stream_case*/, const StreamClips& clips, CpuLevel level)
        : clips_(clips), settings_(DefaultSettings()) {
        ChooseKernels(state_, level);
        ComputeDerivedParameters(state_, settings_.slider_values.data(), settings_.checkbox_values.data());
        // The buffers are set up once, from the first clip's geometry, so the clips must share one
        // size.
        Ensure(buffers_, clips[0]->geometry, CombMapNeed::kNeeded);
        for (size_t i = 0; i < clips.size(); ++i) {
            current_[i] = clips[i]->current;
            work_[i].resize(clips[i]->current.size());
        }
    }
    ~StreamRun() override { Release(buffers_); }

    void Prepare() override {
        for (size_t i = 0; i < clips_.size(); ++i) {
            std::memcpy(current_[i].data(), clips_[i]->current.data(), current_[i].size() * sizeof(Pixel));
        }
    }
    void Run() override {
        // The state passes from clip to clip, and the next call begins again with clip 0 after the
        // last one, so the content also changes between calls.
        for (size_t i = 0; i < clips_.size(); ++i) {
            // Each frame gets services on its own clip, so its neighbours show the same content as
            // the frame.
            ClipServices services(*clips_[i]);
            FrameBuffers frame{current_[i].data(), work_[i].data(), clips_[i]->geometry, kFrameIndex, kFrameCount};
            ProcessFrame(state_, buffers_, settings_.Live(), frame, services, nullptr);
        }
    }
    int32_t FramesPerRun() const override { return static_cast<int32_t>(clips_.size()); }

private:
    // Copies the pointers, not the pictures.
    StreamClips clips_;
    FilterSettings settings_;
    FilterState state_{};
    WorkBuffers buffers_{};
    std::array<std::vector<Pixel>, 3> current_;
    std::array<std::vector<Pixel>, 3> work_;
};

}  // namespace

std::unique_ptr<BenchRun> MakeStreamRun(const StreamCase& stream_case, const StreamClips& clips, CpuLevel level) {
    return std::make_unique<StreamRun>(stream_case, clips, level);
}

std::unique_ptr<BenchRun> MakeFrameRun(const FrameCase& frame_case, const BenchClip& clip, CpuLevel level) {
    return std::make_unique<FrameRun>(frame_case, clip, level);
}

bool LevelAvailable(CpuLevel level) {
    // Compares the levels as numbers, which relies on CpuLevel listing them in rising order of
    // capability, each level including those below it.
    return static_cast<int32_t>(level) <= static_cast<int32_t>(DetectCpuLevel());
}

}  // namespace medianfilter::bench
