/*
 * Gives the host one C-named entry point to the filter's table.
 */
#include "plugin/export.h"

#include "plugin/filter_table.h"

extern "C" medianfilter::plugin::FilterTable* MEDIANFILTER_HOST_CALL GetFilterTable() {
    return medianfilter::plugin::TheFilterTable();
}
