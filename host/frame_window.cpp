#include "host/frame_window.h"

#include <algorithm>
#include <climits>

#include "host/host_error.h"
#include "host/picture_conversion.h"

namespace medianfilter::host {

FrameWindow::FrameWindow(Y4mReader& reader, const SampleConverter& converter)
    : reader_(reader), converter_(converter), known_frame_count_(reader.FrameCountFromSize()) {
    ReadAhead();
}

void FrameWindow::ReadAhead() {
    if (pending_error_) {
        return;
    }
    const int64_t index = reader_.frames_read();
    if (index >= INT32_MAX) {
        pending_error_ = "input frame " + std::to_string(index) + ": more frames than the filter can number";
        return;
    }
    try {
        if (!reader_.ReadFrame(spare_.raw)) {
            return;
        }
    } catch (const HostError& error) {
        pending_error_ = error.what();
        return;
    }
    spare_.index = index;
    DecodePicture(reader_.header().format, converter_, spare_.raw.samples, spare_.image);
    next_ = std::move(spare_);
}

bool FrameWindow::Advance() {
    if (!next_) {
        return false;
    }
    if (previous_) {
        spare_ = std::move(*previous_);
    }
    previous_ = std::move(current_);
    current_ = std::move(next_);
    next_.reset();
    ReadAhead();
    return true;
}

int32_t FrameWindow::FrameCountForFilter() const {
    const int64_t index = current_->index;
    if (!next_) {
        return static_cast<int32_t>(index + 1);
    }
    const int64_t at_least = index + 2;
    return static_cast<int32_t>(std::min<int64_t>(std::max(known_frame_count_.value_or(0), at_least), INT32_MAX));
}

const Pixel* FrameWindow::ImageOf(int64_t frame_number) const {
    for (const std::optional<DecodedFrame>* frame : {&previous_, &current_, &next_}) {
        if (frame->has_value() && (*frame)->index == frame_number) {
            return (*frame)->image.data();
        }
    }
    return nullptr;
}

}  // namespace medianfilter::host
