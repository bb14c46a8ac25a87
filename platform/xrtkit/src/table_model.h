// table_model.h: the table's cells and attributes, plain C++ without Xt.
//
// Cell values live in a grid of rows x columns. Every other attribute is
// set through a context (row or XRTTBL_ALL, column or XRTTBL_ALL) and read
// back for one cell by the latest setting that covers it: of (row, column),
// (all rows, column), (row, all columns) and (all, all), the one set last
// wins, then the default. A setting removes the narrower settings it
// covers, so they cannot come back. Settings for rows or columns that do
// not exist yet are kept and apply once they exist; XRTTBL_ALL covers
// rows and columns added later. Widths and char widths are column
// attributes and heights row attributes: the row (resp. column) of their
// context does not matter.
#ifndef XRTKIT_TABLE_MODEL_H
#define XRTKIT_TABLE_MODEL_H

#include <Xrt/Table.h>

#include <cstdint>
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

// One setting: its value and when it was made.
struct TblSetting {
    long value;
    uint64_t seq;
};

using TblRow = std::vector<std::optional<std::string>>;

struct TableModel {
    int rows = 0, columns = 0;
    std::vector<TblRow> cells;                // [row][column]
    std::vector<std::string> labels;          // column labels
    // Settings per attribute: key (row, column), either may be XRTTBL_ALL.
    std::map<std::pair<int, int>, TblSetting> attrs[TA_COUNT];
    uint64_t seq = 0;
};

// Resizes the grid (new cells empty; attributes stay as they are).
void tm_resize(TableModel &m, int rows, int columns);
// Inserts num_rows rows before `position` (position = rows appends),
// filled in reading order from values (the table's columns per row; null
// entries and missing values leave cells empty), moving the row
// attributes with their rows. False for a bad position or count.
bool tm_add_rows(TableModel &m, int position, int count, const char *const *values, int num_values);
// Deletes count rows from position on (cut at the last row); count 0 does
// nothing. False for a bad position or a negative count.
bool tm_delete_rows(TableModel &m, int position, int count);

// Sets the value of the cells of a context; a row or column past the
// table grows the table to hold it. Rows and columns below 0 (other than
// XRTTBL_ALL) name no cell. True when the grid grew.
bool tm_set_value(TableModel &m, int row, int column, const char *value);
const std::optional<std::string> *tm_value(const TableModel &m, int row, int column);

// Attributes through a context; the lookup falls back to `def`.
void tm_set(TableModel &m, TblAttr a, int row, int column, long value);
long tm_get(const TableModel &m, TblAttr a, int row, int column, long def);
// True when some setting covers the cell.
bool tm_has(const TableModel &m, TblAttr a, int row, int column);
// True when some setting of the attribute names one row (not XRTTBL_ALL).
bool tm_has_row_settings(const TableModel &m, TblAttr a);

} // namespace xrtk

#endif
