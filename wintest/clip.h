#pragma once

#include <cstddef>
#include <vector>

#include "wintest/guarded_block.h"
#include "wintest/host_image.h"
#include "wintest/test_frames.h"

namespace wintest {

// What GetFrameImage answers for a number outside the clip.
enum class OutsideAnswer {
    kNull,  // what hosts answer
    kTrap,  // an address whose first byte faults: the answer must stay unused
};

// How the host answers GetFrameImage, besides handing out its frames.
struct ClipAnswers {
    std::vector<int32_t> withheld;  // frames inside the clip answered with null all the same
    OutsideAnswer outside = OutsideAnswer::kNull;
};

// The host's frames of one clip around the frame in hand, each in its own
// guarded buffer; they are what GetFrameImage hands out and must never
// change. Only the frame in hand and the two next to it are held, so a clip
// may be as long as a frame count can say.
class Clip {
public:
    // `backed_slots` other than 0 holds only that many pixels of each frame
    // (see HostImage).
    Clip(Content content, const FrameGeometry& geometry, int32_t frame_count, int32_t frame_index,
         const ClipAnswers& answers = {}, std::size_t backed_slots = 0);

    int32_t frame_count() const { return frame_count_; }
    // The image of a held frame; null for a withheld one or one not held;
    // for a number outside the clip, the outside answer.
    const Pixel* ImageOf(int32_t frame_number) const;
    // Every held frame and its padding exactly as painted.
    bool Unchanged() const;

private:
    int32_t frame_count_;
    int64_t first_held_;
    ClipAnswers answers_;
    GuardedBlock trap_;
    std::vector<HostImage> frames_;
    std::vector<std::vector<Pixel>> painted_;
};

}  // namespace wintest
