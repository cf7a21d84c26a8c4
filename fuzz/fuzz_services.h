#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "filter/frame_services.h"
#include "filter/pixel.h"

namespace medianfilter::fuzz {

// How the host answers one request for a frame image.
enum class Answer : int32_t {
    kNull = 0,      // no image, inside or outside the clip
    kPoisoned = 1,  // outside the clip: an image that must not be read; inside: the real one
    kImage = 2,     // the frame's image, also for a number outside the clip
};
inline constexpr int32_t kAnswerCount = 3;

// A host whose answers were drawn before the frame, so that every kernel
// level sees the same host. It records what the filter asked.
class FuzzServices final : public FrameServices {
public:
    static constexpr int32_t kAnsweredRequests = 2;

    FuzzServices(int32_t frame_count, const std::array<Answer, kAnsweredRequests>& answers,
                 const std::array<const Pixel*, kAnsweredRequests>& images, const Pixel* poisoned,
                 int32_t writing_answer)
        : frame_count_(frame_count), answers_(answers), images_(images), poisoned_(poisoned),
          writing_answer_(writing_answer) {}

    const Pixel* GetFrameImage(int32_t frame_number) override {
        const std::size_t request = requests_.size();
        requests_.push_back(frame_number);
        if (request >= static_cast<std::size_t>(kAnsweredRequests)) {
            return nullptr;
        }
        const bool inside = frame_number >= 0 && frame_number < frame_count_;
        switch (answers_[request]) {
            case Answer::kNull: return nullptr;
            case Answer::kPoisoned: return inside ? images_[request] : poisoned_;
            case Answer::kImage: return images_[request];
        }
        return nullptr;
    }
    int32_t IsWritingOutput() override {
        ++writing_questions_;
        return writing_answer_;
    }

    const std::vector<int32_t>& requests() const { return requests_; }
    int32_t writing_questions() const { return writing_questions_; }

private:
    int32_t frame_count_;
    std::array<Answer, kAnsweredRequests> answers_;
    std::array<const Pixel*, kAnsweredRequests> images_;
    const Pixel* poisoned_;
    int32_t writing_answer_;
    std::vector<int32_t> requests_;
    int32_t writing_questions_ = 0;
};

}  // namespace medianfilter::fuzz
