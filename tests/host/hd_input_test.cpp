// The program on HD input, progressive and woven frames, from a file and
// from a pipe, gives what the filter gives when run on the decoded frames
// directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/frame_sequence.h"
#include "host/filter_instance.h"
#include "host/picture_conversion.h"
#include "host/sample_conversion.h"
#include "host/video_format.h"
#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host {
namespace {

using testing::TestClip;

// Above the column levels, which end at 40 + 149 = 189, so a spike stands out from whichever
// column it lands on.
constexpr uint32_t kSpikeLevel = 200;
// Not a multiple of either tested width, so successive spikes do not line up in a column: at width
// 1280 each lies one row down and 17 columns to the right of the one before, until the row wraps.
constexpr int kSpikeSpacing = 1297;

// Columns of constant luma, each its own level (no vertical second
// difference), with colour differences that vary over the picture.
void AddColumnsFrame(TestClip& clip, uint32_t seed) {
    const int frame = clip.AddFrame();
    for (int y = 0; y < clip.height(); ++y) {
        for (int x = 0; x < clip.width(); ++x) {
            // The level depends on x and the seed but not on y. With seed 3, column 0 has 43,
            // column 1 has 50, and column 21 wraps round to 40, since 21 * 7 + 3 = 150.
            clip.SetLuma(frame, x, y, 40 + (static_cast<uint32_t>(x) * 7 + seed) % 150);
        }
    }
    for (int plane = 1; plane <= 2; ++plane) {
        for (int cy = 0; cy < clip.chroma_height(); ++cy) {
            for (int cx = 0; cx < clip.chroma_width(); ++cx) {
                clip.SetChroma(frame, plane, cx, cy, 20 + (static_cast<uint32_t>(cx * plane + cy) + seed) % 200);
            }
        }
    }
}

// Frame 0 and 2 progressive, frame 1 a combed block (judged interlaced);
// isolated spikes all over every one.
TestClip HdClip(int width, int height) {
    TestClip clip(width, height, testing::Format420());
    AddColumnsFrame(clip, 3);
    testing::AddCombedBlockFrame(clip);
    AddColumnsFrame(clip, 5);
    for (int frame = 0; frame < clip.frame_count(); ++frame) {
        // The frames start at 0, 13 and 26, offsets smaller than the spacing, so no two frames
        // have a spike at the same position and a neighbour does not repeat the spike of the frame
        // being filtered.
        for (int n = frame * 13; n < width * height; n += kSpikeSpacing) {
            clip.SetLuma(frame, n % width, n / width, kSpikeLevel);
        }
    }
    return clip;
}

// Filled in by hand, not parsed from the clip's header. The shifts of 1 halve the chroma planes in
// both directions, so this holds only for 4:2:0 clips such as those HdClip builds.
VideoFormat FormatOf(const TestClip& clip) {
    VideoFormat format;
    format.width = clip.width();
    format.height = clip.height();
    format.bit_depth = clip.bit_depth();
    format.chroma_shift_x = 1;
    format.chroma_shift_y = 1;
    format.colourspace = "420jpeg";
    return format;
}

// The decoded frames of the whole clip answer for the neighbours.
class DecodedClipServices final : public FrameServices {
public:
    // Keeps a reference, not a copy: the vector must outlive this object, and the pointers handed
    // out stay valid only while its pictures are not resized.
    explicit DecodedClipServices(const std::vector<std::vector<Pixel>>& frames) : frames_(frames) {}
    const Pixel* GetFrameImage(int32_t number) override {
        return number >= 0 && number < static_cast<int32_t>(frames_.size()) ? frames_[number].data() : nullptr;
    }
    int32_t IsWritingOutput() override { return kWritingOutput; }

private:
    const std::vector<std::vector<Pixel>>& frames_;
};

// Decoding, the filter on every frame, encoding: the program without its
// reading, writing and windowing.
std::vector<std::vector<uint8_t>> FilteredDirectly(const TestClip& clip, const FilterSettings& settings) {
    const VideoFormat format = FormatOf(clip);
    const SampleConverter converter(format.bit_depth);
    std::vector<std::vector<Pixel>> decoded(static_cast<std::size_t>(clip.frame_count()));
    for (int frame = 0; frame < clip.frame_count(); ++frame) {
        DecodePicture(format, converter, clip.frame(frame), decoded[static_cast<std::size_t>(frame)]);
    }
    const FrameGeometry geometry{format.width, format.height, format.width};
    FilterInstance instance(settings, geometry, CombMapNeed::kNotNeeded);
    DecodedClipServices services(decoded);
    std::vector<std::vector<uint8_t>> output(decoded.size());
    int32_t interlaced_frames = 0;
    for (std::size_t frame = 0; frame < decoded.size(); ++frame) {
        // The filter gets a copy because decoded[frame] must stay as decoded: it answers neighbour
        // requests for other frames, and EncodePicture below takes it together with the result.
        std::vector<Pixel> current = decoded[frame];
        std::vector<Pixel> work(current.size());
        FrameBuffers buffers{current.data(), work.data(), geometry, static_cast<int32_t>(frame),
                             static_cast<int32_t>(decoded.size())};
        FrameReport report;
        instance.Process(buffers, services, &report);
        interlaced_frames += report.interlaced ? 1 : 0;
        // The result is read through buffers.current_image as Process leaves it, not from the
        // vector current, since the pointer in the buffers is what tells where the result is.
        EncodePicture(format, converter, clip.frame(static_cast<int>(frame)), decoded[frame].data(),
                      buffers.current_image, output[frame]);
    }
    // Guards the fixture: if the combed frame were not judged interlaced, or a column frame were,
    // the comparison would no longer cover both kinds of frame.
    EXPECT_EQ(interlaced_frames, 1) << "fixture: one woven frame among progressive ones";
    return output;
}

struct HdCase {
    const char* name;
    int width;
    int height;
    bool from_pipe;
    std::vector<std::string> options;
};

void PrintTo(const HdCase& c, std::ostream* out) {
    *out << c.name;
}

// Translates the program's command line options into the settings for the direct run, so that both
// sides of the comparison filter alike. A new option in the case table needs a branch here, or the
// test fails.
FilterSettings SettingsOf(const HdCase& c) {
    FilterSettings settings = DefaultSettings();
    for (const std::string& option : c.options) {
        if (option == "--use-neighbours") {
            settings.checkbox_values[kCheckUseNeighbours] = kCheckboxOn;
        } else if (option == "--window-3x3") {
            // rfind with position 0 matches only at the start of the option. The prefix has 9
            // characters, so "--passes=2" leaves "2" for stoi.
            settings.checkbox_values[kCheckWindow3x3] = kCheckboxOn;
        } else if (option.rfind("--passes=", 0) == 0) {
            settings.slider_values[kSliderPasses] = std::stoi(option.substr(9));
        } else {
            ADD_FAILURE() << "the test does not know the option " << option;
        }
    }
    return settings;
}

class HdInput : public ::testing::TestWithParam<HdCase> {};

TEST_P(HdInput, EqualsTheFilterRunDirectly) {
    const HdCase& c = GetParam();
    const TestClip clip = HdClip(c.width, c.height);
    const std::vector<std::vector<uint8_t>> expected = FilteredDirectly(clip, SettingsOf(c));

    std::vector<std::string> arguments = c.options;
    testing::TempDir dir;
    testing::ProgramRun run;
    if (c.from_pipe) {
        // The two dashes stand for standard input and standard output, and the clip's bytes are
        // fed to the program directly.
        arguments.insert(arguments.end(), {"-", "-"});
        run = testing::RunMedianFilter(arguments, testing::ProgramInput{clip.Bytes(), std::nullopt});
    } else {
        testing::WriteFile(dir.Path("in.y4m"), clip.Bytes());
        arguments.insert(arguments.end(), {dir.Path("in.y4m"), dir.Path("out.y4m")});
        run = testing::RunMedianFilter(arguments);
        // The output file is put where a piped run leaves its output, so the checks below serve
        // both ways of running.
        run.standard_output = testing::ReadFile(dir.Path("out.y4m"));
    }
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const testing::ParsedStream parsed = testing::ParseStream(run.standard_output, clip.frame_bytes());
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.frames.size(), expected.size());
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        EXPECT_TRUE(parsed.frames[frame] == expected[frame]) << "frame " << frame;
        // Without this, a program that copied its input would pass whenever the direct run changed
        // nothing either.
        EXPECT_FALSE(parsed.frames[frame] == clip.frame(static_cast<int>(frame))) << "fixture: frame " << frame
                                                                                  << " must change";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hd, HdInput,
    ::testing::Values(HdCase{"Hd720File", 1280, 720, false, {}},
                      HdCase{"Hd720Pipe", 1280, 720, true, {"--use-neighbours", "--passes=2"}},
                      HdCase{"Hd1080File", 1920, 1080, false, {"--use-neighbours", "--window-3x3"}},
                      HdCase{"Hd1080Pipe", 1920, 1080, true, {}},
                      HdCase{"Hd1080File3x3", 1920, 1080, false, {"--window-3x3"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace medianfilter::host
