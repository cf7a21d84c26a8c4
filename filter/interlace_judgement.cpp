#include "filter/interlace_judgement.h"

#include "filter/second_difference.h"

namespace medianfilter {
namespace {

int16_t TruncatingAverage(int16_t above, int16_t below) {
    return static_cast<int16_t>((static_cast<int32_t>(above) + below) / 2);
}

void CopyRow(const FrameGeometry& geometry, const Pixel* source, Pixel* target, int32_t row) {
    for (int32_t x = 0; x < geometry.width; ++x) {
        const int64_t index = PixelIndex(geometry, x, row);
        target[index] = source[index];
    }
}

void InterpolateRow(const FrameGeometry& geometry, const Pixel* source, Pixel* target, int32_t row) {
    const int32_t row_below = row < geometry.height - 1 ? row + 1 : row - 1;
    for (int32_t x = 0; x < geometry.width; ++x) {
        const Pixel& above = source[PixelIndex(geometry, x, row - 1)];
        const Pixel& below = source[PixelIndex(geometry, x, row_below)];
        target[PixelIndex(geometry, x, row)] = Pixel{TruncatingAverage(above.y, below.y),
                                                     TruncatingAverage(above.cb, below.cb),
                                                     TruncatingAverage(above.cr, below.cr)};
    }
}

// The luma of row `row` of the bob image, from the frame.
int16_t BobLuma(const FrameGeometry& geometry, const Pixel* source, int32_t x, int32_t row) {
    if (row % 2 == 0) {
        return source[PixelIndex(geometry, x, row)].y;
    }
    const int32_t row_below = row < geometry.height - 1 ? row + 1 : row - 1;
    return TruncatingAverage(source[PixelIndex(geometry, x, row - 1)].y, source[PixelIndex(geometry, x, row_below)].y);
}

}  // namespace

int32_t CountBobImageRaw(const BobCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    int16_t* column = job.buffers->line_buffer_a;
    int32_t count = 0;
    for (int32_t x = 0; x < geometry.width; ++x) {
        for (int32_t row = 0; row < geometry.height; ++row) {
            column[row] = BobLuma(geometry, job.source, x, row);
        }
        for (int32_t row = 1; row <= geometry.height - 2; ++row) {
            const int16_t difference = SecondDifference(column[row - 1], column[row], column[row + 1]);
            count += CountedMagnitude(difference) > job.comb_level ? 1 : 0;
        }
    }
    return count;
}

void BuildBobImage(const FrameGeometry& geometry, const Pixel* source, Pixel* target) {
    for (int32_t row = 0; row < geometry.height; ++row) {
        if (row % 2 == 0) {
            CopyRow(geometry, source, target, row);
        } else {
            InterpolateRow(geometry, source, target, row);
        }
    }
}

void RenderJudgementDisplay(const FrameGeometry& geometry, const Pixel* comb_map, Pixel* target, bool interlaced) {
    const int16_t cr = interlaced ? kInterlacedDisplayCr : 0;
    for (int32_t row = 0; row < geometry.height; ++row) {
        CopyRow(geometry, comb_map, target, row);
        for (int32_t x = 0; x < geometry.width; ++x) {
            Pixel& pixel = target[PixelIndex(geometry, x, row)];
            pixel.cb = 0;
            pixel.cr = cr;
        }
    }
}

Judgement JudgeInterlace(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings,
                         const FrameBuffers& frame, FrameServices& services, FrameReport* report,
                         const FirstPassOffer* first_pass, bool passes_follow) {
    Judgement judgement;
    const int32_t* checkboxes = settings.checkbox_values;
    if (!IsOn(checkboxes, kCheckInterlace)) {
        return judgement;
    }
    const bool writing_output = services.IsWritingOutput() == kWritingOutput;
    judgement.show_judgement = !writing_output && IsOn(checkboxes, kCheckShowJudgement);
    if (judgement.show_judgement && !Ensure(buffers, frame.geometry, CombMapNeed::kNeeded)) {
        judgement.show_judgement = false;
        judgement.comb_map_unavailable = true;
        return judgement;
    }

    const KernelTable& kernels = state.kernels;
    const int32_t comb_count_limit = CombCountLimit(settings.slider_values);
    int32_t comb_count = 0;
    if (first_pass != nullptr && !judgement.show_judgement) {
        const CountAndPassResult counted =
            first_pass->kernel(CountAndPassJob{first_pass->job, state.comb_level, comb_count_limit});
        comb_count = counted.comb_count;
        // A frame counted past the limit is judged interlaced, unless the
        // two-pass check says otherwise, and the kernel may have given the
        // pass up: the pass is the first pass only below the limit.
        judgement.first_pass_done = counted.pass_completed && comb_count <= comb_count_limit;
        judgement.first_pass_replaced = counted.replaced;
    } else {
        Pixel* map = judgement.show_judgement ? buffers.comb_map : nullptr;
        comb_count =
            kernels.count_combs(CombCountJob{frame.current_image, frame.geometry, state.comb_level, &buffers, map});
    }
    if (report != nullptr) {
        report->judged = true;
        report->comb_count = comb_count;
    }
    if (comb_count > comb_count_limit) {
        judgement.interlaced = true;
        if (IsOn(checkboxes, kCheckTwoPass)) {
            // Unless the display takes work_image, the first pass overwrites
            // every pixel the bob image would have left there.
            const BobCountKernel bob_count_kernel =
                passes_follow && !judgement.show_judgement ? kernels.bob_count_only : kernels.bob_count;
            const int32_t bob_count = bob_count_kernel(
                BobCountJob{frame.current_image, frame.work_image, frame.geometry, state.comb_level, &buffers});
            if (bob_count > BobCountLimit(settings.slider_values)) {
                judgement.interlaced = false;
            }
            if (report != nullptr) {
                report->bob_checked = true;
                report->bob_count = bob_count;
            }
        }
    }
    if (judgement.show_judgement) {
        kernels.render_display(DisplayJob{buffers.comb_map, frame.work_image, frame.geometry, judgement.interlaced});
    }
    return judgement;
}

}  // namespace medianfilter
