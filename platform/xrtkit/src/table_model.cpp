// table_model.cpp: cells and context attributes of the table (see
// table_model.h).
#include "table_model.h"

#include <algorithm>
#include <cstring>

namespace xrtk {
namespace {

// Stores table cells in a grid and attributes in one ordered map per attribute, all inside the
// TableModel the caller passes in. Writes go through tm_set, which reduces the context to a key
// with key_of, erases the narrower entries it covers and stamps the new one from the shared
// counter m.seq. Reads go through latest, which compares those stamps. Row insertion and deletion
// change the grid and then call shift_rows, so that settings stay with their rows. m.rows and
// m.columns must match the grid at all times, since the bounds checks use them and not the
// vectors.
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

// Not symmetric: a context of XRTTBL_ALL covers row 4, but a context of 4 does not cover
// XRTTBL_ALL. tm_set relies on this to keep broader settings when a narrower one arrives.
bool covers(int ctx, int v)
{
    return ctx == XRTTBL_ALL || ctx == v;
}

const TblSetting *latest(const TableModel &m, TblAttr a, int row, int column)
{
    auto key = key_of(a, row, column);
    const auto &map = m.attrs[a];
    if (map.empty())
        return nullptr;
    // Only four keys can cover a cell, so four lookups replace a scan. The array order carries no
    // priority, as the highest seq wins: with (2, all) set at seq 5 and (all, 3) at seq 7, cell
    // (2, 3) reads the latter. Keys that coincide when an index is already XRTTBL_ALL do no harm.
    const std::pair<int, int> order[] = {
        key, {XRTTBL_ALL, key.second}, {key.first, XRTTBL_ALL}, {XRTTBL_ALL, XRTTBL_ALL}};
    const TblSetting *best = nullptr;
    for (const auto &k : order) {
        auto it = map.find(k);
        if (it != map.end() && (!best || it->second.seq > best->seq))
            best = &it->second;
    }
    return best;
}

// Moves the row keys of every attribute: rows from `from` on shift by
// `delta`; rows in [drop_begin, drop_end) go.
void shift_rows(TableModel &m, int from, int delta, int drop_begin, int drop_end)
{
    for (auto &map : m.attrs) {
        bool touched = false;
        // The lowest row affected. A map with no row key from here on is left as it is, which
        // spares the rebuild below.
        int first = drop_begin < drop_end ? std::min(from, drop_begin) : from;
        for (auto &kv : map)
            if (kv.first.first != XRTTBL_ALL && kv.first.first >= first) {
                touched = true;
                break;
            }
        if (!touched)
            continue;
        // Map keys cannot be changed in place, so the entries are copied to a new map under their
        // new keys. Deleting 3 rows at 2 gives from 5 and delta -3: keys 2 to 4 are dropped and
        // key 5 becomes 2. Stamps are copied too, so precedence between settings survives.
        std::map<std::pair<int, int>, TblSetting> moved;
        for (auto &[k, v] : map) {
            int r = k.first;
            if (r != XRTTBL_ALL && r >= drop_begin && r < drop_end)
                continue;
            moved[{r != XRTTBL_ALL && r >= from ? r + delta : r, k.second}] = v;
        }
        map.swap(moved);
    }
}

} // namespace

void tm_resize(TableModel &m, int rows, int columns)
{
    rows = rows < 0 ? 0 : rows;
    columns = columns < 0 ? 0 : columns;
    // With the column count unchanged, the loop below starts at the first new row and does nothing
    // when the table shrinks.
    bool same_columns = columns == m.columns;
    int old_rows = (int)m.cells.size();
    m.rows = rows;
    m.columns = columns;
    m.cells.resize(rows);
    // Rows already there change only when the columns do.
    for (int r = same_columns ? std::min(old_rows, rows) : 0; r < rows; r++)
        m.cells[r].resize(columns);
}

bool tm_add_rows(TableModel &m, int position, int count, const char *const *values, int num_values)
{
    if (position < 0 || position > m.rows || count < 0 || num_values < 0)
        return false;
    if (count == 0)
        return true;
    if (!values)
        num_values = 0;
    std::vector<TblRow> fresh(count);
    // Runs on across rows: with 3 columns, 2 rows and 4 values, the last value lands in the first
    // cell of the second row and the rest stay empty. A null entry still uses up its place.
    int next = 0;
    for (int r = 0; r < count; r++) {
        TblRow &row = fresh[r];
        row.resize(m.columns);
        for (int c = 0; c < m.columns && next < num_values; c++, next++)
            if (const char *v = values[next])
                row[c].emplace(v, strlen(v));
    }
    if (position == m.rows) {
        m.cells.reserve(m.cells.size() + count);
        for (auto &r : fresh)
            m.cells.push_back(std::move(r));
    } else {
        m.cells.insert(m.cells.begin() + position, std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
    }
    m.rows += count;
    shift_rows(m, position, count, 0, 0);
    return true;
}

bool tm_delete_rows(TableModel &m, int position, int count)
{
    if (count == 0)
        return position >= 0;
    if (position < 0 || count < 0 || position >= m.rows)
        return false;
    // Compared by subtraction, so a huge count cannot overflow position + count. The clamped count
    // is also what the shift below must use.
    if (count > m.rows - position)
        count = m.rows - position;
    m.cells.erase(m.cells.begin() + position, m.cells.begin() + position + count);
    m.rows -= count;
    shift_rows(m, position + count, -count, position, position + count);
    return true;
}

bool tm_set_value(TableModel &m, int row, int column, const char *value)
{
    if ((row < 0 && row != XRTTBL_ALL) || (column < 0 && column != XRTTBL_ALL))
        return false;
    bool grew = false;
    if ((row != XRTTBL_ALL && row >= m.rows) || (column != XRTTBL_ALL && column >= m.columns)) {
        // Each dimension grows only if its own index is past the end; the other keeps its size.
        // This has to come before the writes, which index the grid directly.
        tm_resize(m, row != XRTTBL_ALL && row >= m.rows ? row + 1 : m.rows,
                  column != XRTTBL_ALL && column >= m.columns ? column + 1 : m.columns);
        grew = true;
    }
    auto put = [&](std::optional<std::string> &cell) {
        if (value)
            cell.emplace(value);
        else
            cell.reset();
    };
    if (row != XRTTBL_ALL && column != XRTTBL_ALL) {
        put(m.cells[row][column]);
        return grew;
    }
    for (int r = 0; r < m.rows; r++) {
        if (!covers(row, r))
            continue;
        for (int c = 0; c < m.columns; c++)
            if (covers(column, c))
                put(m.cells[r][c]);
    }
    return grew;
}

// Null means the cell is outside the grid; an empty optional means it exists without a value. The
// pointer refers into the grid, so do not keep it across a call that resizes it or adds or deletes
// rows.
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
    if (key.first == XRTTBL_ALL || key.second == XRTTBL_ALL) {
        for (auto it = map.begin(); it != map.end();) {
            if (it->first != key && covers(key.first, it->first.first) && covers(key.second, it->first.second))
                it = map.erase(it);
            else
                ++it;
        }
    }
    // Incremented before use, so every setting has a distinct stamp and setting the same key again
    // makes it the newest.
    map[key] = TblSetting{value, ++m.seq};
}

long tm_get(const TableModel &m, TblAttr a, int row, int column, long def)
{
    const TblSetting *s = latest(m, a, row, column);
    return s ? s->value : def;
}

bool tm_has(const TableModel &m, TblAttr a, int row, int column)
{
    return latest(m, a, row, column) != nullptr;
}

bool tm_has_row_settings(const TableModel &m, TblAttr a)
{
    for (const auto &kv : m.attrs[a])
        if (kv.first.first != XRTTBL_ALL)
            return true;
    return false;
}

} // namespace xrtk
