#include "filter/interlace_judgement.h"

#include "filter/second_difference.h"

namespace medianfilter {
namespace {

// The division rounds toward zero, so -3 and 0 give -1 where an arithmetic shift would give -2.
int16_t TruncatingAverage(int16_t above, int16_t below) {
    return static_cast<int16_t>((static_cast<int32_t>(above) + below) / 2);
}

void CopyRow(const FrameGeometry& geometry, const Pixel* source, Pixel* target, int32_t row) {
    for (int32_t x = 0; x < geometry.width; ++x) {
        const int64_t index = PixelIndex(geometry, x, row);
        target[index] = source[index];
    }
}

// Needs row >= 1, which holds because the caller passes odd rows only.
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
    // Must follow the same rule as BuildBobImage, or the count taken without an image would differ
    // from the count of the built one.
    if (row % 2 == 0) {
        return source[PixelIndex(geometry, x, row)].y;
    }
    const int32_t row_below = row < geometry.height - 1 ? row + 1 : row - 1;
    return TruncatingAverage(source[PixelIndex(geometry, x, row - 1)].y, source[PixelIndex(geometry, x, row_below)].y);
}

// BobLuma for a frame held as a band's rows.
int16_t BandBobLuma(const FrameBand& band, const Pixel* rows, int32_t x, int32_t row) {
    const FrameGeometry& geometry = band.geometry;
    if (row % 2 == 0) {
        return rows[PixelIndex(geometry, x, row - band.origin)].y;
    }
    const int32_t row_below = row < geometry.height - 1 ? row + 1 : row - 1;
    return TruncatingAverage(rows[PixelIndex(geometry, x, row - 1 - band.origin)].y,
                             rows[PixelIndex(geometry, x, row_below - band.origin)].y);
}

}  // namespace

int32_t CountBobImageBand(const CombCountBandJob& job) {
    const FrameBand& band = job.band;
    const int32_t height = band.geometry.height;
    // Only the bob image's rows 1 to height - 2 have a second difference.
    const int32_t first = band.first_row < 1 ? 1 : band.first_row;
    const int32_t end = band.end_row > height - 1 ? height - 1 : band.end_row;
    int32_t count = 0;
    for (int32_t x = 0; x < band.geometry.width; ++x) {
        for (int32_t row = first; row < end; ++row) {
            const int16_t difference =
                SecondDifference(BandBobLuma(band, job.rows, x, row - 1), BandBobLuma(band, job.rows, x, row),
                                 BandBobLuma(band, job.rows, x, row + 1));
            count += CountedMagnitude(difference) > job.comb_level ? 1 : 0;
        }
    }
    return count;
}

int32_t CountBobImageRaw(const BobCountJob& job) {
    const FrameGeometry& geometry = job.geometry;
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    // Holds one column at a time, so it needs room for geometry.height lumas.
    int16_t* column = job.buffers->line_buffer_a;
    int32_t count = 0;
    for (int32_t x = 0; x < geometry.width; ++x) {
        // Lumas 10, 50, 20, 90 down a column become 10, 15, 20, 20: the odd rows' own values never
        // enter the count.
        for (int32_t row = 0; row < geometry.height; ++row) {
            column[row] = BobLuma(geometry, job.source, x, row);
        }
        // The first and last rows lack a neighbour on one side and are skipped, so a frame under
        // three rows counts 0.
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
            // Both colour slots are overwritten because the count fills only the y slots of the
            // map.
            pixel.cb = 0;
            pixel.cr = cr;
        }
    }
}

namespace {

// The first count, with the offered progressive pass when there is one.
int32_t FirstCount(const FilterState& state, WorkBuffers& buffers, const FrameBuffers& frame,
                   const FirstPassOffer* offer, int32_t comb_count_limit, bool show_judgement, Judgement& judgement) {
    // The combined kernel delivers no map, and the display needs both the map and work_image, so
    // an offer is ignored when the display is shown.
    if (offer == nullptr || show_judgement) {
        Pixel* map = show_judgement ? buffers.comb_map : nullptr;
        return state.kernels.count_combs(
            CombCountJob{frame.current_image, frame.geometry, state.comb_level, &buffers, map});
    }
    const CountAndPassResult counted = offer->kernel(CountAndPassJob{offer->job, state.comb_level, comb_count_limit});
    judgement.speculative_pass_done = counted.pass_completed;
    // This kernel runs only the progressive pass, so the row mode is fixed here.
    judgement.speculative_rows = kAdjacentRows;
    judgement.speculative_replaced = counted.replaced;
    return counted.comb_count;
}

// The bob count of the two-pass check, with the offered pass when there is
// one.
int32_t BobCount(const FilterState& state, WorkBuffers& buffers, const FrameBuffers& frame,
                 const BobPassOffer* offer, int32_t bob_count_limit, bool count_only, Judgement& judgement) {
    const KernelTable& kernels = state.kernels;
    if (!count_only) {
        // The bob image goes where a speculative pass would be.
        judgement.speculative_pass_done = false;
        return kernels.bob_count(
            BobCountJob{frame.current_image, frame.work_image, frame.geometry, state.comb_level, &buffers});
    }
    // This count leaves work_image alone, so a pass completed during the first count stays valid
    // there and its speculative fields are kept.
    if (offer == nullptr) {
        return kernels.bob_count_only(
            BobCountJob{frame.current_image, frame.work_image, frame.geometry, state.comb_level, &buffers});
    }
    const BobAndPassResult counted = offer->kernel(BobAndPassJob{offer->job, state.comb_level, bob_count_limit});
    // The pass overwrote whatever the first count's pass left.
    judgement.speculative_pass_done = counted.pass_completed;
    // ProcessFrame uses the pass only if this matches the final mode. A field pass whose bob count
    // overturns the judgement is dropped, unless every pass is to run by field.
    judgement.speculative_rows = offer->rows;
    judgement.speculative_replaced = counted.replaced;
    return counted.bob_count;
}

}  // namespace

Judgement JudgeInterlace(const FilterState& state, WorkBuffers& buffers, const LiveSettings& settings,
                         const FrameBuffers& frame, FrameServices& services, FrameReport* report,
                         const PassOffers& offers, bool passes_follow) {
    Judgement judgement;
    const int32_t* checkboxes = settings.checkbox_values;
    if (!IsOn(checkboxes, kCheckInterlace)) {
        return judgement;
    }
    // Any answer other than 1 counts as previewing, so the display cannot replace a frame while
    // the host reports that it is writing output.
    const bool writing_output = services.IsWritingOutput() == kWritingOutput;
    judgement.show_judgement = !writing_output && IsOn(checkboxes, kCheckShowJudgement);
    // The comb map is requested only for a frame that will show the display. On failure the return
    // comes before any count, and ProcessFrame then leaves the frame as it came.
    if (judgement.show_judgement && !Ensure(buffers, frame.geometry, CombMapNeed::kNeeded)) {
        judgement.show_judgement = false;
        judgement.comb_map_unavailable = true;
        return judgement;
    }

    const int32_t comb_count_limit = CombCountLimit(settings.slider_values);
    const int32_t comb_count =
        FirstCount(state, buffers, frame, offers.with_count, comb_count_limit, judgement.show_judgement, judgement);
    if (report != nullptr) {
        report->judged = true;
        report->comb_count = comb_count;
    }
    // The limit itself still passes as progressive: with a limit of 100, a count of 100 is
    // progressive and 101 is interlaced.
    if (comb_count > comb_count_limit) {
        judgement.interlaced = true;
        if (IsOn(checkboxes, kCheckTwoPass)) {
            // Unless the display takes work_image, the first pass overwrites
            // every pixel the bob image would have left there.
            const bool count_only = passes_follow && !judgement.show_judgement;
            const int32_t bob_count_limit = BobCountLimit(settings.slider_values);
            const int32_t bob_count =
                BobCount(state, buffers, frame, offers.with_bob_count, bob_count_limit, count_only, judgement);
            // The bob image holds no odd-row data, so combing that remains in it comes from the
            // picture's own detail and not from two mixed fields. The check can only clear the
            // judgement, never set it.
            if (bob_count > bob_count_limit) {
                judgement.interlaced = false;
                judgement.overturned = true;
            }
            if (report != nullptr) {
                report->bob_checked = true;
                report->bob_count = bob_count;
            }
        }
    }
    // Drawn last because the tint needs the final judgement and the picture replaces the bob image
    // left in work_image. The map still holds the first count's magnitudes, as the bob count
    // writes no map.
    if (judgement.show_judgement) {
        state.kernels.render_display(
            DisplayJob{buffers.comb_map, frame.work_image, frame.geometry, judgement.interlaced});
    }
    return judgement;
}

}  // namespace medianfilter
