#pragma once

#include <cstdint>

#include "filter/band_jobs.h"
#include "filter/filter_state.h"
#include "filter/frame_report.h"
#include "filter/frame_sequence.h"
#include "filter/work_buffers.h"

namespace medianfilter {

// Where the rows of a frame filtered band by band come from and where its
// result goes: the host decodes the rows a band asks for and takes each
// band's result as soon as it is done, so that it never holds a whole
// picture. Rows are the frame's stride apart.
class BandedFrameRows {
public:
    // Writes frame rows [first, end) into rows.
    virtual void Decode(int32_t first, int32_t end, Pixel* rows) = 0;
    // The filter's result for frame rows [first, end), with what Decode
    // gave them. Bands come in order, each starting where the one before
    // ended; a frame may be swept again from its first row, and then the
    // later sweep's results replace the earlier's. So Decode must give the
    // input's rows until the frame is done.
    virtual void Take(int32_t first, int32_t end, const Pixel* decoded, const Pixel* result) = 0;

protected:
    ~BandedFrameRows() = default;
};

// A band's rows are a multiple of this, so that no band splits the rows
// that one chroma sample covers, in any layout a host meets.
inline constexpr int32_t kBandRowMultiple = 4;

// The rows each of the two band buffers holds: a band and its halo on
// either side.
inline constexpr int32_t BandBufferRows(int32_t band_rows) {
    return band_rows + 2 * kLargestBandHalo;
}

// The two buffers of BandBufferRows(band_rows) rows of the frame's stride
// that a frame is filtered in.
struct BandBuffers {
    Pixel* source;
    Pixel* target;
    int32_t band_rows;  // a positive multiple of kBandRowMultiple
};

// Whether ProcessFrameInBands gives a frame with these settings exactly
// what ProcessFrame gives it: one median pass, no temporal gate, no
// judgement display, kernels chosen, buffers that serve the frame, and
// pixels in rows that do not overlap.
bool FiltersInBands(const FilterState& state, const WorkBuffers& buffers, const LiveSettings& settings,
                    const FrameGeometry& geometry);

// ProcessFrame band by band, for a frame FiltersInBands allows: the same
// result (handed to rows.Take), report and stream hint. One sweep of the
// bands runs the judgement's counts and the pass in the mode the stream's
// last frames had; where the judgement then wants the other mode, the pass
// sweeps the bands again. The bob count joins the first sweep where the
// stream's last frames needed it, and otherwise sweeps on its own when
// this frame needs it.
void ProcessFrameInBands(const FilterState& state, WorkBuffers& buffers, const BandBuffers& bands,
                         const LiveSettings& settings, const FrameGeometry& geometry, BandedFrameRows& rows,
                         FrameReport* report = nullptr, PassModeChoice mode_choice = PassModeChoice::kAsJudged);

}  // namespace medianfilter
