// A worker hands the filter the shared decoded picture where the filter
// only reads it, and a copy of its own where the passes write it back; a
// filter that asks for no neighbours, on a frame whose result is not kept,
// gets a picture decoded into the worker's own buffer. The pictures that
// other frames read as neighbours, and the one the result is encoded
// against, must come out of every frame as they were decoded.
#include "host/frame_filter_worker.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/clip_frame_services.h"
#include "host/frame_limits.h"
#include "host/host_error.h"
#include "host/picture_conversion.h"
#include "host/y4m_header.h"
#include "tests/host/clip_builders.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host {
namespace {

using testing::TestClip;

constexpr int kFrames = 3;
constexpr int kFiltered = 1;  // the middle frame, with both neighbours

struct WorkerCase {
    const char* name;
    int32_t passes;
    bool use_neighbours;
    bool window_3x3;
    bool show_judgement;
};

void PrintTo(const WorkerCase& c, std::ostream* out) {
    *out << c.name;
}

FilterSettings SettingsOf(const WorkerCase& c) {
    FilterSettings settings = DefaultSettings();
    settings.slider_values[kSliderPasses] = c.passes;
    settings.checkbox_values[kCheckUseNeighbours] = c.use_neighbours ? kCheckboxOn : kCheckboxOff;
    settings.checkbox_values[kCheckWindow3x3] = c.window_3x3 ? kCheckboxOn : kCheckboxOff;
    settings.checkbox_values[kCheckShowJudgement] = c.show_judgement ? kCheckboxOn : kCheckboxOff;
    return settings;
}

// The frames of a clip as the window holds them, none decoded yet.
struct HeldFrames {
    HeldFrames(const TestClip& clip, const VideoFormat& format, const SampleConverter& converter) {
        for (int f = 0; f < clip.frame_count(); ++f) {
            auto frame = std::make_shared<DecodedFrame>();
            frame->raw().samples = clip.frame(f);
            frame->Reset(f, format, converter);
            frames.push_back(std::move(frame));
        }
    }

    FrameNeighbourhood Around(int f) const {
        return FrameNeighbourhood{frames[static_cast<std::size_t>(f - 1)], frames[static_cast<std::size_t>(f)],
                                  frames[static_cast<std::size_t>(f + 1)], static_cast<int32_t>(frames.size())};
    }

    std::vector<std::shared_ptr<DecodedFrame>> frames;
};

// The editor's neighbour requests answered from private copies, which
// nothing else touches.
class CopiedNeighbours final : public FrameServices {
public:
    explicit CopiedNeighbours(const std::vector<std::vector<Pixel>>& images, int32_t writing_output_answer)
        : images_(images), writing_output_answer_(writing_output_answer) {}

    const Pixel* GetFrameImage(int32_t frame_number) override {
        if (frame_number < 0 || frame_number >= static_cast<int32_t>(images_.size())) {
            return nullptr;
        }
        return images_[static_cast<std::size_t>(frame_number)].data();
    }
    int32_t IsWritingOutput() override { return writing_output_answer_; }

private:
    std::vector<std::vector<Pixel>> images_;
    int32_t writing_output_answer_;
};

class WorkerInput : public ::testing::TestWithParam<WorkerCase> {
protected:
    TestClip clip_ = testing::BusyClip(kFrames, 11);
    VideoFormat format_ = ParseY4mHeader(clip_.header_line()).format;
    SampleConverter converter_{format_.bit_depth};
    int32_t writing_output_answer_ = GetParam().show_judgement ? kPreviewing : kWritingOutput;

    std::vector<std::vector<Pixel>> FreshlyDecoded() const {
        std::vector<std::vector<Pixel>> images(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            DecodePicture(format_, converter_, clip_.frame(f), images[static_cast<std::size_t>(f)]);
        }
        return images;
    }

    // The same frame through a filter of its own on private buffers, as a
    // host that copies every frame would run it.
    std::vector<Pixel> FilteredOnPrivateBuffers() const {
        const std::vector<std::vector<Pixel>> images = FreshlyDecoded();
        const FrameGeometry geometry = FilterGeometry(format_);
        FilterInstance filter(SettingsOf(GetParam()), geometry, CombMapNeed::kNeeded);
        std::vector<Pixel> current = images[kFiltered];
        std::vector<Pixel> work(current.size());
        FrameBuffers buffers{current.data(), work.data(), geometry, kFiltered, kFrames};
        CopiedNeighbours services(images, writing_output_answer_);
        filter.Process(buffers, services, nullptr);
        return std::vector<Pixel>(buffers.current_image, buffers.current_image + current.size());
    }
};

// The clip's frames are small enough to go whole where bands pay, so the
// bands are asked for too.
TEST_P(WorkerInput, TheDecodedPicturesStayAsDecodedAndTheResultAsOnPrivateBuffers) {
    for (const BandedFrames banded_frames : {BandedFrames::kWhereTheyPay, BandedFrames::kAlways}) {
        SCOPED_TRACE(banded_frames == BandedFrames::kAlways ? "bands always" : "bands where they pay");
        const WorkerSetup setup{SettingsOf(GetParam()), format_, CombMapNeed::kNeeded, InstanceSetup{},
                                writing_output_answer_, banded_frames};
        FrameFilterWorker worker(setup);
        FilteredFrame out;
        // Twice each, so that a frame finds the buffers the one before left,
        // with the result kept (as for a snapshot: the frame's shared picture is
        // decoded) and not (a filter without neighbours then decodes into a
        // buffer of its own); each round reads the clip anew, as a frame is
        // filtered once.
        for (const bool keep_result : {true, false, true, false}) {
            const std::string round = keep_result ? "result kept" : "result not kept";
            const HeldFrames held(clip_, format_, converter_);
            worker.Filter(held.Around(kFiltered), keep_result, out);
            const std::vector<std::vector<Pixel>> fresh = FreshlyDecoded();
            const bool shared_picture = keep_result || GetParam().use_neighbours;
            for (int f = 0; f < kFrames; ++f) {
                const DecodedFrame& frame = *held.frames[static_cast<std::size_t>(f)];
                if (f == kFiltered && !shared_picture) {
                    EXPECT_THROW(frame.Image(), std::logic_error) << "decoded from the output, " << round;
                    continue;
                }
                ASSERT_TRUE(std::ranges::equal(frame.Image(), fresh[static_cast<std::size_t>(f)]))
                    << "the decoded picture of frame " << f << " was written, " << round;
            }
            const std::vector<Pixel> expected = FilteredOnPrivateBuffers();
            ASSERT_FALSE(expected == fresh[kFiltered]) << "the filter changed nothing";
            if (keep_result) {
                ASSERT_TRUE(out.result == expected) << round;
            } else {
                ASSERT_TRUE(out.result.empty()) << round;
            }
            std::vector<uint8_t> expected_samples;
            EncodePicture(format_, converter_, clip_.frame(kFiltered), fresh[kFiltered].data(), expected.data(),
                          expected_samples);
            ASSERT_TRUE(held.frames[kFiltered]->raw().samples == expected_samples) << round;
            for (const int neighbour : {kFiltered - 1, kFiltered + 1}) {
                ASSERT_TRUE(held.frames[static_cast<std::size_t>(neighbour)]->raw().samples == clip_.frame(neighbour))
                    << "the samples of neighbour " << neighbour << " were written, " << round;
            }
        }
    }
}

// The output takes the frame's own samples, so a second encoding would
// start from the first one's output instead of the input.
TEST(WorkerOutput, AFrameCannotBeEncodedOverItsSamplesTwice) {
    const TestClip clip = testing::BusyClip(kFrames, 11);
    const VideoFormat format = ParseY4mHeader(clip.header_line()).format;
    const SampleConverter converter(format.bit_depth);
    const HeldFrames held(clip, format, converter);
    const DecodedFrame& frame = *held.frames[kFiltered];
    std::vector<Pixel> result(frame.Image().begin(), frame.Image().end());
    result[0].y = static_cast<int16_t>(result[0].y > 2048 ? 0 : 4096);
    frame.EncodeOverSamples(result.data());
    EXPECT_FALSE(frame.raw().samples == clip.frame(kFiltered)) << "the change reached no sample";
    EXPECT_THROW(frame.EncodeOverSamples(result.data()), std::logic_error);
}

// A frame nobody has decoded yet is decoded from its input before the
// output is written over it, and its picture stays that of the input.
TEST(WorkerOutput, AFrameNotYetDecodedIsDecodedBeforeItsSamplesAreWritten) {
    const TestClip clip = testing::BusyClip(kFrames, 11);
    const VideoFormat format = ParseY4mHeader(clip.header_line()).format;
    const SampleConverter converter(format.bit_depth);
    const HeldFrames held(clip, format, converter);
    std::vector<Pixel> expected_image;
    DecodePicture(format, converter, clip.frame(kFiltered), expected_image);
    std::vector<Pixel> result = expected_image;
    result[0].y = static_cast<int16_t>(result[0].y > 2048 ? 0 : 4096);
    std::vector<uint8_t> expected_samples;
    EncodePicture(format, converter, clip.frame(kFiltered), expected_image.data(), result.data(), expected_samples);
    const DecodedFrame& frame = *held.frames[kFiltered];
    EXPECT_TRUE(frame.EncodeOverSamples(result.data()) == expected_samples);
    EXPECT_TRUE(std::ranges::equal(frame.Image(), expected_image));
}

// A neighbour whose samples the file no longer holds when the filter asks
// for its picture stops the frame with the neighbour's own error, rather
// than letting the frame be filtered against a picture that is not there.
TEST(WorkerInputFromAFile, ANeighbourTheFileNoLongerHoldsStopsTheFrameNamingIt) {
    const TestClip clip = testing::BusyClip(kFrames, 11);
    const VideoFormat format = ParseY4mHeader(clip.header_line()).format;
    const SampleConverter converter(format.bit_depth);
    testing::TempDir dir;
    testing::WriteFile(dir.Path("clip.y4m"), clip.Bytes());
    std::unique_ptr<Y4mReader> reader = Y4mReader::Open(dir.Path("clip.y4m"));
    std::vector<std::shared_ptr<DecodedFrame>> frames;
    for (int f = 0; f < kFrames; ++f) {
        frames.push_back(std::make_shared<DecodedFrame>());
        ASSERT_TRUE(reader->ReadFrame(frames.back()->raw(), SampleReading::kWhenNeeded));
        ASSERT_TRUE(frames.back()->raw().unread.has_value()) << "frame " << f << " was read at once";
        frames.back()->Reset(f, format, converter);
    }
    std::filesystem::resize_file(dir.Path("clip.y4m"), clip.Bytes().size() - 1);

    const WorkerCase gate{"OnePassGate", 1, true, false, false};
    FrameFilterWorker worker(WorkerSetup{SettingsOf(gate), format, CombMapNeed::kNotNeeded, InstanceSetup{},
                                         kWritingOutput});
    FilteredFrame out;
    try {
        worker.Filter(FrameNeighbourhood{frames[0], frames[1], frames[2], kFrames}, false, out);
        ADD_FAILURE() << "the frame was filtered without its next neighbour";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("input frame 2: truncated"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Each, WorkerInput,
                         ::testing::Values(WorkerCase{"OnePass", 1, false, false, false},
                                           WorkerCase{"OnePassGate", 1, true, false, false},
                                           WorkerCase{"OnePassGate3x3", 1, true, true, false},
                                           WorkerCase{"TwoPassesGate", 2, true, false, false},
                                           WorkerCase{"ThreePassesGate3x3", 3, true, true, false},
                                           WorkerCase{"FivePasses", 5, false, false, false},
                                           WorkerCase{"JudgementShown", 1, false, false, true},
                                           WorkerCase{"JudgementShownTwoPasses", 2, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace medianfilter::host
