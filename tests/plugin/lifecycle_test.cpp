// The lifecycle through the exported function only: every callback is
// reached through the table that GetFilterTable returns.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/plugin/loaded_plugin.h"
#include "tests/plugin/native_frames.h"
#include "tests/plugin/reference_run.h"

namespace plugin_test {
namespace {

using medianfilter::kCheckShowJudgement;
using medianfilter::kCheckUseNeighbours;
using medianfilter::kCheckWindow3x3;
using medianfilter::kSliderPasses;

constexpr int32_t kCallbackDone = 1;
// These are the answers the simulated host gives when the filter asks whether output is being
// written. The third is neither of the two ordinary values.
constexpr int32_t kPreviewing = 0;
constexpr int32_t kWritingOutput = 1;
constexpr int32_t kNeitherAnswer = 2;
// Rows are 48 pixels wide but 52 apart, so code that took the width for the stride would land on
// the wrong pixels.
constexpr FrameGeometry kGeometry{48, 36, 52};
// What the host's second buffer holds before the frame: leftovers.
constexpr Pixel kLeftover{7, -7, 77};

const Settings kDefaults{medianfilter::DefaultSettings().slider_values, medianfilter::DefaultSettings().checkbox_values};

// Works on a copy and returns it, so kDefaults stays unchanged and calls can be nested, as in
// WithPasses(With(kDefaults, kCheckWindow3x3, 1), 3).
Settings With(Settings settings, int32_t checkbox, int32_t value) {
    settings.checkboxes[checkbox] = value;
    return settings;
}

Settings WithPasses(Settings settings, int32_t passes) {
    settings.sliders[kSliderPasses] = passes;
    return settings;
}

// A page that faults on any access: a record handed to a callback that must
// not read it.
class InaccessiblePage {
public:
    InaccessiblePage()
        : bytes_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          page_(mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~InaccessiblePage() { munmap(page_, bytes_); }
    FilterRecord* as_record() const { return static_cast<FilterRecord*>(page_); }

private:
    // Declared before page_ because members are initialised in the order of declaration, and the
    // mmap call needs the size.
    std::size_t bytes_;
    void* page_;
};

// gtest builds a new fixture object for each test, so each test has its own LoadedPlugin. The
// tests of the state before the first update rely on this.
class LifecycleTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test asks for the table of a
    // plug-in that did not load.
    void SetUp() override { ASSERT_TRUE(plugin_.loaded()) << plugin_.error(); }
    FilterTable& table() const { return *plugin_.GetFilterTable(); }

    LoadedPlugin plugin_;
};

// A host may keep the pointer it got first, so the address is compared after init and again after
// exit. The last three checks show that the callbacks put nothing into the fields that belong to
// the host.
TEST_F(LifecycleTest, TableAddressStaysTheSameAndHostFieldsEmptyThroughInitAndExit) {
    FilterTable* before_init = plugin_.GetFilterTable();
    ASSERT_EQ(table().init_callback(nullptr), kCallbackDone);
    EXPECT_EQ(plugin_.GetFilterTable(), before_init);
    ASSERT_EQ(table().exit_callback(nullptr), kCallbackDone);
    FilterTable* after_exit = plugin_.GetFilterTable();
    EXPECT_EQ(after_exit, before_init);
    EXPECT_EQ(after_exit->slider_values, nullptr);
    EXPECT_EQ(after_exit->checkbox_values, nullptr);
    EXPECT_EQ(after_exit->host_services, nullptr);
}

// A read of the page would fault and end the whole test process, so a violation shows up as a
// crash and not as a failed expectation.
TEST_F(LifecycleTest, InitAndExitReadNothingTheyArePassed) {
    const InaccessiblePage page;
    EXPECT_EQ(table().init_callback(page.as_record()), kCallbackDone);
    EXPECT_EQ(table().exit_callback(page.as_record()), kCallbackDone);
}

// Checks only the return values, for both window sizes within one init and exit. The pixels are
// compared in FilteredFrameTest.
TEST_F(LifecycleTest, UpdateAndProcReturnOneWithTheWindowOnAndOff) {
    const ClipSource clip{{ImpulseFrame(kGeometry, 0)}, kPreviewing};
    NativeHost host(table(), clip);
    ASSERT_EQ(table().init_callback(nullptr), kCallbackDone);
    for (const int32_t window : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "check_window_3x3 " << window);
        host.SetSettings(With(kDefaults, kCheckWindow3x3, window));
        EXPECT_EQ(host.Update(), kCallbackDone);
        // Proc gets a copy, because the clip is also the host's source of frames and has to keep
        // its original pixels.
        Image current = clip.frames[0];
        Image work(current.size());
        FrameRecord frame = host.MakeFrame(current.data(), work.data(), kGeometry, 0);
        EXPECT_EQ(host.Proc(frame), kCallbackDone);
    }
    EXPECT_EQ(table().exit_callback(nullptr), kCallbackDone);
}

// Runs one frame before any FilterUpdate: the state is as at load.
struct UnupdatedFrame {
    ReferenceResult plugin;
    ReferenceResult reference;
    Image input;
    uintptr_t edit_handle;
};

// Goes from init straight to Proc, without host.Update(). The settings are already in place, so a
// difference from a normal run comes from the missing update and not from missing values.
UnupdatedFrame RunWithoutUpdate(FilterTable& table, const ClipSource& clip, const Settings& settings) {
    NativeHost host(table, clip);
    host.SetSettings(settings);
    table.init_callback(nullptr);
    Image current = clip.frames[0];
    Image work(current.size(), kLeftover);
    // Proc may write to both buffers, so the reference needs a copy of what the work buffer held
    // before the call.
    const Image work_before = work;
    FrameRecord frame = host.MakeFrame(current.data(), work.data(), kGeometry, 0);
    EXPECT_EQ(host.Proc(frame), kCallbackDone);
    table.exit_callback(nullptr);
    // The filter hands over its result by exchanging the image pointers in the record, so the
    // pointer tells which buffer now holds the frame.
    const bool exchanged = frame.current_image == work.data();
    // The buffers are sorted into current and work by that pointer. The reference gets nullopt in
    // place of updated settings, which stands for the update that never ran.
    UnupdatedFrame result{{exchanged ? work : current, exchanged ? current : work, exchanged, host.calls()},
                          RunReference(std::nullopt, settings, kGeometry, clip.frames[0], work_before, 0, clip,
                                       host.edit_handle()),
                          clip.frames[0], host.edit_handle()};
    return result;
}

TEST_F(LifecycleTest, BeforeTheFirstUpdateNoPassRunsButTheJudgementDoes) {
    const ClipSource clip{{ImpulseFrame(kGeometry, 0)}, kPreviewing};
    // Five passes are requested, so an unchanged frame shows that the setting has no effect before
    // an update.
    const UnupdatedFrame frame = RunWithoutUpdate(table(), clip, WithPasses(kDefaults, 5));
    EXPECT_FALSE(frame.plugin.exchanged);
    EXPECT_EQ(frame.plugin.current, frame.input) << "the frame comes back untouched";
    // The whole log is compared, so a call to any other host service would fail the test as well.
    EXPECT_EQ(frame.plugin.calls, ServiceLog{WritingOutputCall(frame.edit_handle)});
}

TEST_F(LifecycleTest, BeforeTheFirstUpdateTheDisplayIsStillShown) {
    const ClipSource clip{{WovenFrame(kGeometry, 0)}, kPreviewing};
    const UnupdatedFrame frame = RunWithoutUpdate(table(), clip, With(kDefaults, kCheckShowJudgement, 1));
    EXPECT_TRUE(frame.plugin.exchanged) << "one exchange for the display";
    EXPECT_EQ(frame.plugin.current, frame.reference.current);
    // Without this check the test would also pass if the plug-in and the reference both returned
    // the input.
    EXPECT_NE(frame.plugin.current, frame.input);
    for (int32_t y = 0; y < kGeometry.height; ++y) {
        EXPECT_EQ(frame.plugin.current[medianfilter::PixelIndex(kGeometry, 0, y)].cb, 0) << "row " << y;
    }
}

// One row of the table below. The name becomes part of the test's name and must be unique, and
// frame_index must be less than frame_count because it indexes the clip.
struct FilteredCase {
    std::string name;
    bool woven;
    Settings settings;
    int32_t frame_index;
    int32_t frame_count;
    int32_t writing_output_answer;
    FrameGeometry geometry = kGeometry;
};

void PrintTo(const FilteredCase& filtered, std::ostream* out) {
    *out << filtered.name;
}

class FilteredFrameTest : public ::testing::TestWithParam<FilteredCase> {
protected:
    void SetUp() override { ASSERT_TRUE(plugin_.loaded()) << plugin_.error(); }
    LoadedPlugin plugin_;
};

// Each frame is generated from its own number, and a clip of three gives the temporal cases real
// neighbours to fetch.
ClipSource MakeClip(const FilteredCase& filtered) {
    ClipSource clip{{}, filtered.writing_output_answer};
    for (int32_t n = 0; n < filtered.frame_count; ++n) {
        clip.frames.push_back(filtered.woven ? WovenFrame(filtered.geometry, n) : ImpulseFrame(filtered.geometry, n));
    }
    return clip;
}

// Runs the plug-in and the reference on equal input, then compares the exchange, both buffers and
// the log of host calls. The work buffer counts too, so a stray write there is noticed even when
// the picture is right.
TEST_P(FilteredFrameTest, MatchesTheFilterCoreOnTheSameInput) {
    const FilteredCase& filtered = GetParam();
    FilterTable& table = *plugin_.GetFilterTable();
    const ClipSource clip = MakeClip(filtered);
    NativeHost host(table, clip);
    host.SetSettings(filtered.settings);
    ASSERT_EQ(table.init_callback(nullptr), kCallbackDone);
    ASSERT_EQ(host.Update(), kCallbackDone);
    const Image input = clip.frames[filtered.frame_index];
    Image current = input;
    Image work(input.size(), kLeftover);
    // Runs before Proc, while current and work still hold their starting contents. Both settings
    // arguments are the same, since nothing changes between the update and the frame.
    const ReferenceResult reference =
        RunReference(filtered.settings, filtered.settings, filtered.geometry, input, work, filtered.frame_index, clip,
                     host.edit_handle());
    FrameRecord frame = host.MakeFrame(current.data(), work.data(), filtered.geometry, filtered.frame_index);
    ASSERT_EQ(host.Proc(frame), kCallbackDone);
    EXPECT_EQ(table.exit_callback(nullptr), kCallbackDone);

    const bool exchanged = frame.current_image == work.data();
    EXPECT_EQ(exchanged, reference.exchanged);
    // After an exchange the finished frame lies in work and the other image in current, so both
    // comparisons switch sides together.
    EXPECT_EQ(exchanged ? work : current, reference.current);
    EXPECT_EQ(exchanged ? current : work, reference.work);
    EXPECT_EQ(host.calls(), reference.calls);
    EXPECT_NE(reference.current, input) << "fixture: the frame must be changed by the filter";
}

// Both copy kDefaults, so they must stay below it: globals in one file are initialised in the
// order they are defined.
const Settings kNeighbours = With(kDefaults, kCheckUseNeighbours, 1);
const Settings kDisplay = With(kDefaults, kCheckShowJudgement, 1);

// With three frames, index 0 has no frame before it, index 2 has none after it, and index 1 has
// both. Rows581 is one row past the prepared 580. Display861Stride keeps to 860 x 580 but has a
// stride one pixel longer than its width.
INSTANTIATE_TEST_SUITE_P(
    Frames, FilteredFrameTest,
    ::testing::Values(FilteredCase{"ImpulsesDefaults", false, kDefaults, 0, 1, kPreviewing},
                      FilteredCase{"ImpulsesThreePasses3x3", false, WithPasses(With(kDefaults, kCheckWindow3x3, 1), 3),
                                   0, 1, kPreviewing},
                      FilteredCase{"ImpulsesTwoPasses", false, WithPasses(kDefaults, 2), 0, 1, kPreviewing},
                      FilteredCase{"TemporalGateFirstFrame", false, kNeighbours, 0, 3, kPreviewing},
                      FilteredCase{"TemporalGateLastFrame", false, kNeighbours, 2, 3, kPreviewing},
                      FilteredCase{"WovenDefaults", true, kDefaults, 0, 1, kPreviewing},
                      FilteredCase{"WovenDisplayAnswerTwo", true, kDisplay, 0, 1, kNeitherAnswer},
                      FilteredCase{"WovenDisplayWhileWriting", true, kDisplay, 0, 1, kWritingOutput},
                      // Beyond the 580 rows and the 860 x 580 display that starting prepares for.
                      FilteredCase{"Rows581", false, kDefaults, 0, 1, kPreviewing, {97, 581, 99}},
                      FilteredCase{"Hd720TemporalGateMiddle", false, kNeighbours, 1, 3, kPreviewing, {1280, 720, 1283}},
                      FilteredCase{"Hd1080ImpulsesThreePasses", false, WithPasses(kDefaults, 3), 0, 1, kPreviewing,
                                   {1920, 1080, 1920}},
                      FilteredCase{"Hd1080WovenDisplay", true, kDisplay, 0, 1, kPreviewing, {1920, 1080, 1924}},
                      FilteredCase{"Display861Stride", true, kDisplay, 0, 1, kPreviewing, {860, 580, 861}}),
    [](const ::testing::TestParamInfo<FilteredCase>& info) { return info.param.name; });

}  // namespace
}  // namespace plugin_test
