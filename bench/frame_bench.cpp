// The whole per-frame entry point under Google Benchmark, every frame case
// at every size and level, with the ratio to memcpy of the same frame
// measured in the same run as counter x_memcpy.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "bench/bench_registration.h"

namespace medianfilter::bench {
namespace {

// A stream run that holds its own clips, at the size of the one it is
// measured against.
class OwnedStreamRun final : public BenchRun {
public:
    OwnedStreamRun(const StreamCase& stream_case, const FrameGeometry& geometry, CpuLevel level) {
        StreamClips pointers{};
        for (size_t i = 0; i < clips_.size(); ++i) {
            clips_[i] = MakeBenchClip(stream_case.contents[i], geometry.width, geometry.height);
            pointers[i] = &clips_[i];
        }
        run_ = MakeStreamRun(stream_case, pointers, level);
    }
    void Prepare() override { run_->Prepare(); }
    void Run() override { run_->Run(); }
    int32_t FramesPerRun() const override { return run_->FramesPerRun(); }

private:
    std::array<BenchClip, 3> clips_;
    std::unique_ptr<BenchRun> run_;
};

const bool kRegistered = [] {
    for (const FrameCase& frame_case : kFrameCases) {
        RegisterForEveryLevel(std::string("frame/") + frame_case.name + "/" + ContentName(frame_case.content),
                              frame_case.content, [&frame_case](const BenchClip& clip, CpuLevel level) {
                                  return MakeFrameRun(frame_case, clip, level);
                              });
    }
    for (const StreamCase& stream_case : kStreamCases) {
        RegisterForEveryLevel(std::string("frame/") + stream_case.name, stream_case.contents[0],
                              [&stream_case](const BenchClip& clip, CpuLevel level) {
                                  return std::make_unique<OwnedStreamRun>(stream_case, clip.geometry, level);
                              });
    }
    return true;
}();

}  // namespace
}  // namespace medianfilter::bench
