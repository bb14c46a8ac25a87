// table_model.h: the table's cells and attributes, plain C++ without Xt.
//
// Cell values live in a grid of rows x columns. Every other attribute is
// set through a context (row or XRTTBL_ALL, column or XRTTBL_ALL) and read
// back for one cell by the most specific setting: (row, column), then
// (all rows, column), then (row, all columns), then (all, all), then the
// default. A setting replaces the earlier settings it covers, so the
// latest one wins. Widths are column attributes and heights row
// attributes: the row (resp. column) of their context does not matter.
#ifndef XRTKIT_TABLE_MODEL_H
#define XRTKIT_TABLE_MODEL_H

#include <Xrt/Table.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xrtk {

enum TblAttr {
    TA_ALIGNMENT,
    TA_BORDER_TYPE,
    TA_CHAR_WIDTH,
    TA_EDITABLE,
    TA_FONT_LIST,     // the value is an XmFontList handle kept by the widget
    TA_PIXEL_HEIGHT,
    TA_PIXEL_WIDTH,
    TA_TRAVERSABLE,
    TA_COUNT
};

struct TableModel {
    int rows = 0, columns = 0;
    std::vector<std::vector<std::optional<std::string>>> cells;   // [row][column]
    std::vector<std::string> labels;                              // column labels
    // Settings per attribute: key (row, column), either may be XRTTBL_ALL.
    std::map<std::pair<int, int>, long> attrs[TA_COUNT];
};

// Resizes the grid (new cells empty).
void tm_resize(TableModel &m, int rows, int columns);
// Inserts / deletes rows, moving the row attributes with their rows.
bool tm_add_rows(TableModel &m, int position, int count, const char *const *values, int num_values);
bool tm_delete_rows(TableModel &m, int position, int count);

// Cell values through a context (XRTTBL_ALL spans every row or column).
void tm_set_value(TableModel &m, int row, int column, const char *value);
const std::optional<std::string> *tm_value(const TableModel &m, int row, int column);

// Attributes through a context; the lookup falls back to `def`.
void tm_set(TableModel &m, TblAttr a, int row, int column, long value);
long tm_get(const TableModel &m, TblAttr a, int row, int column, long def);
// True when some setting covers the cell.
bool tm_has(const TableModel &m, TblAttr a, int row, int column);

} // namespace xrtk

#endif
