/*
 * Paints the frame in hand and its neighbours, hands them out by frame number, and keeps a
 * snapshot of each to show later whether anything wrote to them. Other numbers get null or, if
 * asked for, a trap address.
 */
#include "wintest/clip.h"

#include <algorithm>

namespace wintest {
namespace {

// The neighbours a frame may use: one on either side.
constexpr int64_t kHeldReach = 1;
constexpr std::size_t kTrapBlockBytes = 1;

}  // namespace

Clip::Clip(Content content, const FrameGeometry& geometry, int32_t frame_count, int32_t frame_index,
           const ClipAnswers& answers, std::size_t backed_slots)
    : frame_count_(frame_count),
      first_held_(std::max<int64_t>(0, static_cast<int64_t>(frame_index) - kHeldReach)),
      answers_(answers),
      trap_(kTrapBlockBytes) {
    // Worked out in 64 bits so that an index near the int32_t limit cannot overflow. With 100
    // frames, index 0 holds 0 and 1, and index 99 holds 98 and 99.
    const int64_t last_held = std::min<int64_t>(static_cast<int64_t>(frame_count) - 1,
                                                static_cast<int64_t>(frame_index) + kHeldReach);
    for (int64_t number = first_held_; number <= last_held; ++number) {
        frames_.emplace_back(geometry, backed_slots);
        HostImage& image = frames_.back();
        PaintFrame(content, image.PaintableGeometry(), static_cast<int32_t>(number), image.pixels());
        // Taken right after painting; Unchanged compares against it by the same position.
        painted_.push_back(image.Slots());
    }
}

const Pixel* Clip::ImageOf(int32_t frame_number) const {
    if (frame_number < 0 || frame_number >= frame_count_) {
        return answers_.outside == OutsideAnswer::kTrap ? static_cast<const Pixel*>(trap_.TrapAddress()) : nullptr;
    }
    // Comes after the range check, so listing a number outside the clip as withheld has no effect.
    if (std::find(answers_.withheld.begin(), answers_.withheld.end(), frame_number) != answers_.withheld.end()) {
        return nullptr;
    }
    // Turns a frame number into a position: with first_held_ 4, frame 6 is at 2.
    const int64_t held = frame_number - first_held_;
    if (held < 0 || held >= static_cast<int64_t>(frames_.size())) {
        return nullptr;
    }
    return frames_[static_cast<std::size_t>(held)].pixels();
}

bool Clip::Unchanged() const {
    for (std::size_t held = 0; held < frames_.size(); ++held) {
        if (frames_[held].Slots() != painted_[held] || !frames_[held].PaddingIntact()) {
            return false;
        }
    }
    return true;
}

}  // namespace wintest
