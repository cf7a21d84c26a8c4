/*
 * Runs a single frame through the plug-in's two callbacks and through the reference, then compares
 * the outcomes. A HostFrame owns the buffers, setting arrays and records and writes their
 * addresses where the callbacks look for them. RunFrameCase drives it in a fixed order: update
 * settings and FilterUpdate if the case has them, the frame's settings, snapshots and reference
 * input, FilterProc, the reference, then the checks. Snapshots and reference input have to precede
 * FilterProc, which works on the same memory. Further checks look at the reference's report alone,
 * so a fixture that stops exercising its subject fails too.
 */
#include "wintest/frame_case.h"

#include <cstring>
#include <vector>

#include "wintest/clip.h"
#include "wintest/host_layout.h"
#include "wintest/recording_host.h"
#include "wintest/reference.h"

namespace wintest {
namespace {

constexpr int32_t kCallbackDone = 1;
constexpr std::size_t kSettingBytes = medianfilter::kSliderCount * kWordBytes;
// One byte size, kSettingBytes, serves both value arrays in the guarded blocks, the copies and the
// snapshots, so the two counts have to agree.
static_assert(static_cast<int32_t>(medianfilter::kSliderCount) == medianfilter::kCheckboxCount);
// Every word of the FrameRecord the filter has no use for carries its own
// offset, so a stray write shows where it went.
constexpr uint32_t kUnusedFrameWord = 0xF00D0000;
// The second buffer holds leftovers of some earlier frame.
constexpr int32_t kLeftoverFrameNumber = 99;

std::vector<unsigned char> Snapshot(const unsigned char* bytes, std::size_t count) {
    return std::vector<unsigned char>(bytes, bytes + count);
}

// The snapshot decides how many bytes are compared, and an empty one matches anything, so a result
// means something only after TakeSnapshots.
bool Matches(const unsigned char* bytes, const std::vector<unsigned char>& snapshot) {
    return std::memcmp(bytes, snapshot.data(), snapshot.size()) == 0;
}

// The number a host sees asked for: frame_index + step, wrapped to 32 bits
// at the very ends of the range (where it lies outside any clip).
int32_t NeighbourNumber(int32_t frame_index, int32_t step) {
    // The sum is unsigned because signed overflow is undefined. Frame 0 with step -1 adds
    // 0xFFFFFFFF and gives -1; 0x7FFFFFFF with step 1 wraps to the lowest negative number.
    return static_cast<int32_t>(static_cast<uint32_t>(frame_index) + static_cast<uint32_t>(step));
}

// The host's side of one frame, every record and buffer in guarded memory.
class HostFrame {
public:
    HostFrame(const FrameCase& frame_case, unsigned char* library_table, const unsigned char* table)
        : case_(frame_case),
          clip_(frame_case.content, frame_case.geometry, frame_case.frame_count, frame_case.frame_index,
                frame_case.host.answers, frame_case.host.backed_slots),
          current_(frame_case.geometry, frame_case.host.backed_slots),
          work_(frame_case.geometry, frame_case.host.backed_slots),
          sliders_(kSettingBytes),
          checkboxes_(kSettingBytes),
          host_(clip_, frame_case.writing_output_answer),
          own_record_(table::kBytes),
          frame_record_(frame::kBytes) {
        // The reference starts from these same pixels through ForReference, leftovers in the work
        // buffer included, so slots that a pass leaves unwritten are compared as well.
        PaintFrame(frame_case.content, current_.PaintableGeometry(), frame_case.frame_index, current_.pixels());
        PaintFrame(Content::kRandom, work_.PaintableGeometry(), kLeftoverFrameNumber, work_.pixels());
        filter_record_ = library_table != nullptr ? library_table : own_record_.data();
        // The library's own table is filled where it lies; otherwise the guarded block starts as a
        // byte copy of it, callbacks included. The three address words written next go over either
        // one.
        if (library_table == nullptr) {
            std::memcpy(filter_record_, table, table::kBytes);
        }
        WriteWord(filter_record_, table::kSliderValues, AddressWord(sliders_.data()));
        WriteWord(filter_record_, table::kCheckboxValues, AddressWord(checkboxes_.data()));
        WriteWord(filter_record_, table::kHostServices, host_.ServicesAddress());
        FillFrameRecord();
        // The addresses at entry are kept because FilterProc may swap the two pointers in the
        // FrameRecord; Exchanged and CheckExchange compare against them afterwards.
        entry_current_ = AddressWord(current_.pixels());
        entry_work_ = AddressWord(work_.pixels());
    }

    const Clip& clip() const { return clip_; }
    uint32_t EditHandle() const { return host_.EditHandle(); }

    // Overwrites the values where they lie, so the addresses already in the FilterRecord stay
    // valid between FilterUpdate and FilterProc.
    void SetSettings(const SettingValues& values) {
        std::memcpy(sliders_.data(), values.sliders.data(), kSettingBytes);
        std::memcpy(checkboxes_.data(), values.checkboxes.data(), kSettingBytes);
    }

    // FilterUpdate gets one argument of its own and FilterProc two; the case's trailing word fills
    // the rest of the four words passed.
    HostCallResult CallUpdate() const {
        const uint32_t tail = case_.trailing_word;
        return CallAsHost(ReadWord(filter_record_, table::kUpdateCallback),
                          CallWords{AddressWord(filter_record_), tail, tail, tail});
    }

    HostCallResult CallProc() const {
        const uint32_t tail = case_.trailing_word;
        return CallAsHost(ReadWord(filter_record_, table::kProcCallback),
                          CallWords{AddressWord(filter_record_), AddressWord(frame_record_.data()), tail, tail});
    }

    // Belongs between the last SetSettings and CallProc: a setting written after this would be
    // reported by CheckRecords as a change made by the plug-in.
    void TakeSnapshots() {
        filter_record_snapshot_ = Snapshot(filter_record_, table::kBytes);
        frame_record_snapshot_ = Snapshot(frame_record_.data(), frame::kBytes);
        sliders_snapshot_ = Snapshot(sliders_.data(), kSettingBytes);
        checkboxes_snapshot_ = Snapshot(checkboxes_.data(), kSettingBytes);
        services_snapshot_ = Snapshot(host_.ServicesRecord().data(), services::kBytes);
    }

    // Has to run before CallProc, while both buffers still hold the painted frame.
    ReferenceFrame ForReference() const {
        const FrameGeometry& geometry = case_.geometry;
        return ReferenceFrame{geometry, case_.frame_index, case_.frame_count, current_.Slots(), work_.Slots()};
    }

    void CheckRecords(CheckLog& log) const;
    bool CheckExchange(CheckLog& log, bool reference_exchanged) const;
    void CheckImages(CheckLog& log, const ReferenceOutcome& reference) const;
    void CheckLeftAsItCame(CheckLog& log, const ReferenceFrame& entry) const;
    // Whether both buffers hold what the outcome's do.
    bool ImagesMatch(const ReferenceOutcome& outcome) const;
    void CheckServiceCalls(CheckLog& log, const ReferenceOutcome& reference) const;

private:
    // The markers go in first and the real fields over them; the other way round would wipe the
    // fields. An unused word at offset 16, for instance, would read 0xF00D0010.
    void FillFrameRecord() {
        unsigned char* record = frame_record_.data();
        for (std::size_t offset = 0; offset < frame::kBytes; offset += kWordBytes) {
            WriteWord(record, offset, kUnusedFrameWord + offset);
        }
        const FrameGeometry& geometry = case_.geometry;
        WriteWord(record, frame::kCurrentImage, AddressWord(current_.pixels()));
        WriteWord(record, frame::kWorkImage, AddressWord(work_.pixels()));
        WriteWord(record, frame::kWidth, static_cast<uint32_t>(geometry.width));
        WriteWord(record, frame::kHeight, static_cast<uint32_t>(geometry.height));
        WriteWord(record, frame::kStride, static_cast<uint32_t>(geometry.stride));
        WriteWord(record, frame::kFrameIndex, static_cast<uint32_t>(case_.frame_index));
        WriteWord(record, frame::kFrameCount, static_cast<uint32_t>(case_.frame_count));
        WriteWord(record, frame::kEditHandle, host_.EditHandle());
    }

    // Reads the record as it is now, so the answer can change across CallProc. A pointer to
    // neither buffer counts as not exchanged here; CheckExchange is what reports it.
    bool Exchanged() const { return ReadWord(frame_record_.data(), frame::kCurrentImage) == entry_work_; }
    // The buffer current_image designates on return, and the other one.
    const HostImage& Result() const { return Exchanged() ? work_ : current_; }
    const HostImage& Other() const { return Exchanged() ? current_ : work_; }

    // Only the value 1 turns a checkbox on, so 2 counts as off. Both helpers look at the settings
    // in force during the frame, not those of the update.
    bool UsesNeighbours() const { return case_.at_proc.checkboxes[medianfilter::kCheckUseNeighbours] == 1; }
    bool JudgesInterlace() const { return case_.at_proc.checkboxes[medianfilter::kCheckInterlace] == 1; }

    // Held by reference, so the FrameCase has to outlive this object.
    const FrameCase& case_;
    // Members are initialised in the order declared here, and host_ is constructed from clip_, so
    // clip_ has to stay above it.
    Clip clip_;
    HostImage current_;
    HostImage work_;
    GuardedBlock sliders_;
    GuardedBlock checkboxes_;
    RecordingHost host_;
    GuardedBlock own_record_;
    GuardedBlock frame_record_;
    unsigned char* filter_record_ = nullptr;
    uint32_t entry_current_ = 0;
    uint32_t entry_work_ = 0;
    std::vector<unsigned char> filter_record_snapshot_;
    std::vector<unsigned char> frame_record_snapshot_;
    std::vector<unsigned char> sliders_snapshot_;
    std::vector<unsigned char> checkboxes_snapshot_;
    std::vector<unsigned char> services_snapshot_;
};

void HostFrame::CheckRecords(CheckLog& log) const {
    log.Expect(Matches(filter_record_, filter_record_snapshot_), "FilterRecord unchanged");
    log.Expect(Matches(sliders_.data(), sliders_snapshot_), "slider values unchanged");
    log.Expect(Matches(checkboxes_.data(), checkboxes_snapshot_), "checkbox values unchanged");
    log.Expect(Matches(host_.ServicesRecord().data(), services_snapshot_), "HostServices unchanged");
    for (std::size_t offset = 0; offset < frame::kBytes; offset += kWordBytes) {
        // These two words may legitimately change places; CheckExchange judges them instead.
        if (offset != frame::kCurrentImage && offset != frame::kWorkImage) {
            log.Expect(ReadWord(frame_record_.data(), offset) == ReadWord(frame_record_snapshot_.data(), offset),
                       "FrameRecord word +" + std::to_string(offset) + " unchanged");
        }
    }
    const bool guards = own_record_.LeadingPatternIntact() && frame_record_.LeadingPatternIntact() &&
                        sliders_.LeadingPatternIntact() && checkboxes_.LeadingPatternIntact() &&
                        host_.ServicesRecord().LeadingPatternIntact();
    log.Expect(guards, "guard bytes in front of every record intact");
}

bool HostFrame::CheckExchange(CheckLog& log, bool reference_exchanged) const {
    const uint32_t current = ReadWord(frame_record_.data(), frame::kCurrentImage);
    const uint32_t work = ReadWord(frame_record_.data(), frame::kWorkImage);
    // If both words name the same buffer, or one points elsewhere, neither flag is set and the
    // first check fails. The plug-in's own exchange state is returned, not the reference's, so
    // that CheckExchangeCount can test it against the pass count.
    const bool kept = current == entry_current_ && work == entry_work_;
    const bool exchanged = current == entry_work_ && work == entry_current_;
    log.Expect(kept || exchanged, "current_image and work_image are the two buffers of entry");
    log.Expect(exchanged == reference_exchanged,
               std::string("buffers ") + (reference_exchanged ? "exchanged" : "not exchanged") + " as the reference");
    return exchanged;
}

// Compares by role rather than by buffer: after an exchange, current_image names work_, so it is
// work_ that is held against reference.current.
void HostFrame::CheckImages(CheckLog& log, const ReferenceOutcome& reference) const {
    log.Expect(Result().Slots() == reference.current, "current_image matches the reference");
    log.Expect(Other().Slots() == reference.work, "work_image matches the reference");
    log.Expect(current_.PaddingIntact() && work_.PaddingIntact(), "padding between width and stride untouched");
    log.Expect(clip_.Unchanged(), "neighbour frames of the clip untouched");
}

void HostFrame::CheckLeftAsItCame(CheckLog& log, const ReferenceFrame& entry) const {
    log.Expect(current_.Slots() == entry.current && work_.Slots() == entry.work,
               "a frame passed through: nothing written to either buffer");
}

bool HostFrame::ImagesMatch(const ReferenceOutcome& outcome) const {
    return Result().Slots() == outcome.current && Other().Slots() == outcome.work;
}

void HostFrame::CheckServiceCalls(CheckLog& log, const ReferenceOutcome& reference) const {
    const ServiceLog& calls = host_.log();
    log.Expect(calls == reference.log, "service calls, their order and arguments match the reference");
    std::vector<int32_t> frames_asked;
    int32_t writing_asked = 0;
    bool handles_right = true;
    bool only_two_services = true;
    // One walk over the log gathers what the later checks need; the numbers asked for keep their
    // call order, since the comparison below is order-sensitive.
    for (const ServiceCall& call : calls) {
        handles_right = handles_right && call.edit_handle == host_.EditHandle();
        only_two_services = only_two_services && call.service != Service::kOther;
        if (call.service == Service::kGetFrameImage) {
            frames_asked.push_back(call.frame_number);
        }
        writing_asked += call.service == Service::kIsWritingOutput ? 1 : 0;
    }
    log.Expect(handles_right, "every service got the frame's edit_handle");
    log.Expect(only_two_services, "no other entry of HostServices called");
    log.Expect(host_.misaligned_calls() == 0, "services called on a 16-byte aligned stack: FilterProc realigned");
    // A refused frame may still have neighbours or interlace switched on, so the expectations
    // below, which follow the checkboxes, would not fit it.
    if (case_.exercises & kAsksNothing) {
        log.Expect(calls.empty(), "no host service called for a refused frame");
        return;
    }
    // Derived from the settings alone, as a second opinion beside the reference's log. The numbers
    // are not clamped to the clip: frame 0 of a one-frame clip expects -1 and then 1.
    const std::vector<int32_t> expected_frames =
        UsesNeighbours()
            ? std::vector<int32_t>{NeighbourNumber(case_.frame_index, -1), NeighbourNumber(case_.frame_index, 1)}
            : std::vector<int32_t>{};
    log.Expect(frames_asked == expected_frames, "GetFrameImage asked for frame_index - 1, then frame_index + 1");
    log.Expect(writing_asked == (JudgesInterlace() ? 1 : 0), "IsWritingOutput asked once exactly when judging");
}

// Takes the pass count from the update's settings, because a count present only while the frame
// runs must have no effect. Without an update it is 0, so no exchange by passes is expected.
int32_t PassCountAfterUpdate(const FrameCase& frame_case) {
    return frame_case.at_update ? frame_case.at_update->sliders[medianfilter::kSliderPasses] : 0;
}

void CheckCall(CheckLog& log, const char* callback, const HostCallResult& result) {
    log.Expect(result.value == kCallbackDone, std::string(callback) + " returns 1");
    log.Expect(result.stack_drift == 0, std::string(callback) + " leaves its arguments to the caller (cdecl)");
}

// Looks at the reference's report only, so a failure here points at the fixture and not at the
// plug-in. Several flags can be set, and each is tested on its own.
void CheckExercises(CheckLog& log, const FrameCase& frame_case, const medianfilter::FrameReport& report) {
    const unsigned wanted = frame_case.exercises;
    if (wanted & kReplacesPixels) {
        log.Expect(report.passes_run > 0 && report.replaced[0] > 0, "fixture: the first pass replaces pixels");
    }
    if (wanted & kJudgedInterlaced) {
        log.Expect(report.judged && report.interlaced, "fixture: judged interlaced");
    }
    if (wanted & kJudgedProgressive) {
        log.Expect(report.judged && !report.interlaced, "fixture: judged progressive");
    }
    // bob_checked says the second check ran, while interlaced is the final verdict; the two
    // together tell an overturned frame from one found progressive at the first count.
    if (wanted & kBobOverturns) {
        log.Expect(report.bob_checked && !report.interlaced, "fixture: the two-pass check overturns");
    }
    if (wanted & kShowsDisplay) {
        log.Expect(report.display_shown, "fixture: the judgement display is shown");
    }
    if (wanted & kNotJudged) {
        log.Expect(!report.judged, "fixture: no judgement");
    }
    if (wanted & kPassesThrough) {
        log.Expect(report.passed_through, "fixture: the frame passes through");
    }
}

SettingValues WithoutNeighbours(const SettingValues& values) {
    return values.WithCheckbox(medianfilter::kCheckUseNeighbours, 0);
}

// Runs the reference on the frame once more with use_neighbours off, and,
// for a gate left off by withheld answers, once with every frame answered.
void CheckGate(CheckLog& log, const FrameCase& frame_case, const HostFrame& frame, const ReferenceFrame& entry) {
    // The gate leaves no direct trace in the plug-in's output, so its effect is found by
    // comparison: the same entry pixels go through the reference with neighbours off. kGateOn
    // wants a different picture, kGateOff the same one.
    if ((frame_case.exercises & (kGateOff | kGateOn)) == 0) {
        return;
    }
    std::optional<SettingValues> update_without;
    // A case without an update stays without one, so the rerun differs from the original in the
    // neighbours checkbox alone.
    if (frame_case.at_update) {
        update_without = WithoutNeighbours(*frame_case.at_update);
    }
    const ReferenceOutcome without = RunReference(update_without, WithoutNeighbours(frame_case.at_proc), entry,
                                                  frame.clip(), frame_case.writing_output_answer, frame.EditHandle());
    if (frame_case.exercises & kGateOn) {
        log.Expect(!frame.ImagesMatch(without), "the temporal gate ran: not the result without neighbours");
        return;
    }
    log.Expect(frame.ImagesMatch(without), "no temporal gate: the result of use_neighbours off");
    // With nothing withheld there is no better-answered clip to compare with.
    if (frame_case.host.answers.withheld.empty()) {
        return;
    }
    // Empties the withheld list but keeps the answers for frames outside the clip, so that only
    // the withheld frames can account for a difference.
    const ClipAnswers every_answer{{}, frame_case.host.answers.outside};
    const Clip answered(frame_case.content, frame_case.geometry, frame_case.frame_count, frame_case.frame_index,
                        every_answer, frame_case.host.backed_slots);
    const ReferenceOutcome gated = RunReference(frame_case.at_update, frame_case.at_proc, entry, answered,
                                                frame_case.writing_output_answer, frame.EditHandle());
    // Both sides come from the reference. Were they equal, the kGateOff check above would hold
    // whether or not the gate ran, and would prove nothing.
    log.Expect(gated.current != without.current, "fixture: with every neighbour answered the gate changes the result");
}

void CheckExchangeCount(CheckLog& log, const FrameCase& frame_case, const medianfilter::FrameReport& report,
                        bool exchanged) {
    if (report.passed_through) {
        log.Expect(!exchanged, "a frame passed through is not exchanged");
        return;
    }
    // Only the parity is visible in the pointers: five passes end exchanged, two end as on entry.
    // The display counts as one exchange whatever the pass count.
    const int32_t exchanges = report.display_shown ? 1 : PassCountAfterUpdate(frame_case);
    log.Expect(exchanged == (exchanges % 2 == 1), "one exchange per pass, or one for the display");
}

}  // namespace

void RunFrameCase(const PluginLibrary& plugin, const FrameCase& frame_case, CheckLog& log,
                  unsigned char* library_table) {
    log.BeginCase(frame_case.name);
    HostFrame frame(frame_case, library_table, plugin.Table());
    if (frame_case.at_update) {
        frame.SetSettings(*frame_case.at_update);
        CheckCall(log, "FilterUpdate", frame.CallUpdate());
    }
    // Replaces the update's values before the frame runs. Where a case gives two different sets,
    // this shows which values the plug-in took at the update and which it reads live.
    frame.SetSettings(frame_case.at_proc);
    frame.TakeSnapshots();
    const ReferenceFrame reference_input = frame.ForReference();
    CheckCall(log, "FilterProc", frame.CallProc());

    const ReferenceOutcome reference =
        RunReference(frame_case.at_update, frame_case.at_proc, reference_input, frame.clip(),
                     frame_case.writing_output_answer, frame.EditHandle());
    frame.CheckRecords(log);
    const bool exchanged = frame.CheckExchange(log, reference.exchanged);
    frame.CheckImages(log, reference);
    frame.CheckServiceCalls(log, reference);
    // A frame passed through is also held against its entry pixels, not just against the
    // reference's result.
    if (reference.report.passed_through) {
        frame.CheckLeftAsItCame(log, reference_input);
    }
    CheckExchangeCount(log, frame_case, reference.report, exchanged);
    CheckExercises(log, frame_case, reference.report);
    // CheckServiceCalls has already held the plug-in to this; here the reference has to agree that
    // the frame is refused.
    if (frame_case.exercises & kAsksNothing) {
        log.Expect(reference.log.empty(), "fixture: the reference asks nothing of the host");
    }
    CheckGate(log, frame_case, frame, reference_input);
}

}  // namespace wintest
