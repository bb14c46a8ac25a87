// table_model.cpp: cells and context attributes of the table (see
// table_model.h).
#include "table_model.h"

namespace xrtk {
namespace {

bool column_attr(TblAttr a)
{
    return a == TA_PIXEL_WIDTH || a == TA_CHAR_WIDTH;
}

bool row_attr(TblAttr a)
{
    return a == TA_PIXEL_HEIGHT;
}

// The key a context gives an attribute: widths ignore the row, heights the
// column.
std::pair<int, int> key_of(TblAttr a, int row, int column)
{
    if (column_attr(a))
        row = XRTTBL_ALL;
    if (row_attr(a))
        column = XRTTBL_ALL;
    return {row, column};
}

bool covers(int ctx, int v)
{
    return ctx == XRTTBL_ALL || ctx == v;
}

} // namespace

void tm_resize(TableModel &m, int rows, int columns)
{
    m.rows = rows < 0 ? 0 : rows;
    m.columns = columns < 0 ? 0 : columns;
    m.cells.resize(m.rows);
    for (auto &r : m.cells)
        r.resize(m.columns);
}

bool tm_add_rows(TableModel &m, int position, int count, const char *const *values, int num_values)
{
    if (position < 0 || position > m.rows || count < 0 || num_values < 0)
        return false;
    if (count == 0)
        return true;
    std::vector<std::vector<std::optional<std::string>>> fresh(count, std::vector<std::optional<std::string>>(m.columns));
    int per_row = num_values > 0 ? (num_values + count - 1) / count : 0;
    for (int i = 0; values && i < num_values; i++) {
        int r = per_row ? i / per_row : 0, c = per_row ? i % per_row : 0;
        if (r < count && c < m.columns && values[i])
            fresh[r][c] = std::string(values[i]);
    }
    m.cells.insert(m.cells.begin() + position, fresh.begin(), fresh.end());
    m.rows += count;
    for (auto &map : m.attrs) {
        std::map<std::pair<int, int>, long> moved;
        for (auto &[k, v] : map)
            moved[{k.first != XRTTBL_ALL && k.first >= position ? k.first + count : k.first, k.second}] = v;
        map.swap(moved);
    }
    return true;
}

bool tm_delete_rows(TableModel &m, int position, int count)
{
    if (position < 0 || count < 0 || (position >= m.rows && count > 0))
        return false;
    if (count > m.rows - position)
        count = m.rows - position;
    if (count == 0)
        return true;
    m.cells.erase(m.cells.begin() + position, m.cells.begin() + position + count);
    m.rows -= count;
    for (auto &map : m.attrs) {
        std::map<std::pair<int, int>, long> kept;
        for (auto &[k, v] : map) {
            int r = k.first;
            if (r != XRTTBL_ALL && r >= position && r < position + count)
                continue;
            kept[{r != XRTTBL_ALL && r >= position + count ? r - count : r, k.second}] = v;
        }
        map.swap(kept);
    }
    return true;
}

void tm_set_value(TableModel &m, int row, int column, const char *value)
{
    for (int r = 0; r < m.rows; r++) {
        if (!covers(row, r))
            continue;
        for (int c = 0; c < m.columns; c++)
            if (covers(column, c)) {
                if (value)
                    m.cells[r][c] = std::string(value);
                else
                    m.cells[r][c].reset();
            }
    }
}

const std::optional<std::string> *tm_value(const TableModel &m, int row, int column)
{
    if (row < 0 || row >= m.rows || column < 0 || column >= m.columns)
        return nullptr;
    return &m.cells[row][column];
}

void tm_set(TableModel &m, TblAttr a, int row, int column, long value)
{
    auto key = key_of(a, row, column);
    auto &map = m.attrs[a];
    for (auto it = map.begin(); it != map.end();) {
        if (covers(key.first, it->first.first) && covers(key.second, it->first.second))
            it = map.erase(it);
        else
            ++it;
    }
    map[key] = value;
}

long tm_get(const TableModel &m, TblAttr a, int row, int column, long def)
{
    auto key = key_of(a, row, column);
    const auto &map = m.attrs[a];
    const std::pair<int, int> order[] = {
        key, {XRTTBL_ALL, key.second}, {key.first, XRTTBL_ALL}, {XRTTBL_ALL, XRTTBL_ALL}};
    for (const auto &k : order) {
        auto it = map.find(k);
        if (it != map.end())
            return it->second;
    }
    return def;
}

bool tm_has(const TableModel &m, TblAttr a, int row, int column)
{
    const long none = -0x7FFFFFFF;
    return tm_get(m, a, row, column, none) != none;
}

} // namespace xrtk
