#pragma once

#include <cstdint>

#include "filter/kernels.h"

namespace medianfilter {

// Counts comb positions: rows whose second difference is larger than
// comb_level and alternates in sign through a run of five rows. With a map
// set, writes each counted magnitude (0 elsewhere) into its y slots. Plain
// reference form, column by column; the job's buffers must hold a column of
// the frame and the map, when set, CombMapSlots(geometry) slots.
int32_t CountCombs(const CombCountJob& job);

// CountCombs of the band's rows, in the same plain form.
int32_t CountCombsBand(const CombCountBandJob& job);

// The same count without the run test: every large second difference counts.
int32_t CountCombsRaw(const CombCountJob& job);

// CountCombs of one column whose second differences are already in
// second_differences (height entries, the first and the last 0), for a
// caller that has them at hand. The column is filtered in place, through
// scratch (height entries); both are left as scratch.
int32_t CountCombsInColumn(int16_t* second_differences, int16_t* scratch, int32_t height, int32_t comb_level);

}  // namespace medianfilter
