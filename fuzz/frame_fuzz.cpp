// Runs whole frames of arbitrary geometry, settings and content through the
// per-frame sequence, on buffers exactly as large as the host's, and checks
// what must hold whatever the input: nothing is touched outside the pixels
// in use, and a single pass only ever moves a pixel within its window.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filter/frame_sequence.h"
#include "fuzz/fuzz_input.h"

namespace medianfilter::fuzz {
namespace {

constexpr int32_t kMaxFuzzWidth = 48;
constexpr int32_t kMaxExtraStride = 4;
constexpr int32_t kTallFrameChance = 16;  // one in this many frames is near the row limit
constexpr int32_t kMaxShortHeight = 40;
constexpr int32_t kTallHeightSpan = 8;
// The rows the plug-in prepares for when it starts; taller frames grow it.
constexpr int32_t kInitialRows = 580;
constexpr int32_t kMaxFrameCount = 4;
constexpr Pixel kPadding{0x5151, 0x5151, 0x5151};

FrameGeometry ReadGeometry(FuzzInput& input) {
    const int32_t width = input.Range(0, kMaxFuzzWidth);
    const int32_t stride = width + input.Range(0, kMaxExtraStride);
    const bool tall = input.Range(0, kTallFrameChance - 1) == 0;
    const int32_t height = tall ? kInitialRows - kTallHeightSpan / 2 + input.Range(0, kTallHeightSpan)
                                : input.Range(0, kMaxShortHeight);
    return FrameGeometry{width, height, stride};
}

// An image exactly height * stride pixels long, padding marked.
std::vector<Pixel> ReadImage(FuzzInput& input, const FrameGeometry& geometry) {
    std::vector<Pixel> image(static_cast<size_t>(geometry.height) * static_cast<size_t>(geometry.stride), kPadding);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            image[static_cast<size_t>(PixelIndex(geometry, x, y))] =
                Pixel{input.Luma(), input.Sample(), input.Sample()};
        }
    }
    return image;
}

class ClipServices final : public FrameServices {
public:
    explicit ClipServices(const std::vector<std::vector<Pixel>>& clip, int32_t writing) : clip_(clip), writing_(writing) {}
    const Pixel* GetFrameImage(int32_t frame_number) override {
        if (frame_number < 0 || frame_number >= static_cast<int32_t>(clip_.size())) {
            return nullptr;  // must never be read
        }
        return clip_[static_cast<size_t>(frame_number)].data();
    }
    int32_t IsWritingOutput() override { return writing_; }

private:
    const std::vector<std::vector<Pixel>>& clip_;
    int32_t writing_;
};

void CheckPaddingUntouched(const FrameGeometry& geometry, const std::vector<Pixel>& image) {
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = geometry.width; x < geometry.stride; ++x) {
            if (image[static_cast<size_t>(PixelIndex(geometry, x, y))] != kPadding) {
                std::abort();
            }
        }
    }
}

bool FoundInWindow(const FrameGeometry& geometry, const std::vector<Pixel>& source, const Pixel& pixel, int32_t x,
                   int32_t y) {
    for (const int32_t d : {1, 2}) {
        for (int32_t dy = -d; dy <= d; dy += d) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t sx = x + dx;
                const int32_t sy = y + dy;
                if (sx >= 0 && sx < geometry.width && sy >= 0 && sy < geometry.height &&
                    source[static_cast<size_t>(PixelIndex(geometry, sx, sy))] == pixel) {
                    return true;
                }
            }
        }
    }
    return false;
}

void CheckSinglePassStaysInWindow(const FrameGeometry& geometry, const std::vector<Pixel>& source,
                                  const Pixel* result) {
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            if (!FoundInWindow(geometry, source, result[PixelIndex(geometry, x, y)], x, y)) {
                std::abort();
            }
        }
    }
}

}  // namespace

void RunOneFrame(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    std::array<int32_t, kSliderCount> sliders{};
    for (int32_t i = 0; i < kSliderCount; ++i) {
        sliders[static_cast<size_t>(i)] = input.Range(kSliders[static_cast<size_t>(i)].minimum,
                                                      kSliders[static_cast<size_t>(i)].maximum);
    }
    std::array<int32_t, kCheckboxCount> checkboxes{};
    for (int32_t& value : checkboxes) {
        value = input.Range(0, 2);
    }
    const int32_t writing = input.Range(0, 2);
    const FrameGeometry geometry = ReadGeometry(input);
    const int32_t frame_count = input.Range(1, kMaxFrameCount);
    const int32_t frame_index = input.Range(0, frame_count - 1);

    std::vector<std::vector<Pixel>> clip;
    for (int32_t i = 0; i < frame_count; ++i) {
        clip.push_back(ReadImage(input, geometry));
    }
    const std::vector<Pixel> original = clip[static_cast<size_t>(frame_index)];
    std::vector<Pixel> current = original;
    std::vector<Pixel> work(current.size(), kPadding);

    FilterState state{};
    WorkBuffers buffers{};
    ChooseKernels(state, CpuLevel::kScalar);
    ComputeDerivedParameters(state, sliders.data(), checkboxes.data());
    ClipServices services(clip, writing);
    FrameBuffers frame{current.data(), work.data(), geometry, frame_index, frame_count};
    FrameReport report;
    ProcessFrame(state, buffers, LiveSettings{sliders.data(), checkboxes.data()}, frame, services, &report);
    Release(buffers);

    CheckPaddingUntouched(geometry, current);
    CheckPaddingUntouched(geometry, work);
    if (original != clip[static_cast<size_t>(frame_index)]) {
        std::abort();  // the host's clip frame was written
    }
    if (report.passes_run == 1 && !report.display_shown) {
        CheckSinglePassStaysInWindow(geometry, original, frame.current_image);
    }
}

}  // namespace medianfilter::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    medianfilter::fuzz::RunOneFrame(data, size);
    return 0;
}
