// cellfmt.h: the text of one event-table cell from a data value and its
// kind. Plain C++, no widgets: the event table and its tests use it.
#ifndef XYLVIEW_CELLFMT_H
#define XYLVIEW_CELLFMT_H

#include <cstddef>

#include "xylu_api.h"

// Characters of a cell buffer: 63 characters and the terminator.
constexpr size_t CELL_SIZE = 64;

// Writes the text of value v of data kind `kind` into buf (size bytes, at
// least 1), always terminated: char "%c", int8/16/32 "%d", uint8/16/32
// "%#x", int64 "%lld", uint64 "%#llx", float32 and float64 "%f" (or
// "%.6e" when "%f" does not fit: a cut number would read as another
// number), array "(array)", string the text cut to size - 1 or "<NULL>",
// struct "(struct)", type "(type)", any other kind "". Frees nothing: a
// string copy stays the caller's.
void cellfmt_format(int kind, const xylu_data_value *v, char *buf, size_t size);

#endif
