// table.cpp: the table widget class (xtXrtTableWidgetClass): resources, the
// context resources applied in argument order, the layout of labels, cells
// and the two scroll bars, drawing, selection by button 1 and the row
// calls.
//
// Sizes are kept cheap to ask for: a column's fitted width comes from a
// cached widest text per column, updated as values come in; the scroll
// bars count rows and columns, so scrolling and drawing cost what is in
// view, not the length of the table.
#include <Xrt/TableP.h>

#include "kit.h"
#include "table_model.h"

#include <Xm/DrawP.h>
#include <Xm/ScrollBar.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

// The C++ state behind the widget's C record, made in Initialize and deleted in Destroy. Xt copies
// the record for SetValues, but the copies share this one object through the pointer, so the old
// widget there does not show the model's earlier state.
struct XrtTblModel {
    xrtk::TableModel m;
    int selected_row = -1, selected_column = -1;
    std::vector<XmFontList> fonts;          // copies of every font list set, freed at destroy
    XmFontList default_list = nullptr;      // the kit's font as a list, when none was given
    XmFontList table_list = nullptr;        // the all-cells font list in use
    // Keyed by the list's address. That works because the copies in fonts live until Destroy, so
    // no address comes back for a different list.
    std::map<XmFontList, XFontStruct *> font_of_list;
    std::vector<XFontStruct *> own_fonts;   // loaded here, freed at destroy
    std::vector<int> widest;                // per column: widest text and label, -1 unknown
    bool redraw_asked = false;              // an exposure of the whole table is on its way
    bool layout_owed = false;               // sizes changed by settings while repainting was off
    // The scroll bars' last settings, so that unchanged ones are not sent again.
    int vsb[4] = {-1, -1, -1, -1}, hsb[4] = {-1, -1, -1, -1};
    // What show_bar last did with each bar, so that a bar is managed or unmanaged only when this
    // changes.
    bool vsb_shown = false, hsb_shown = false;
    GC inverse_gc = nullptr;
    XFontStruct *kit_font = nullptr;        // the kit's font, loaded at creation
    bool kit_font_own = false;
};

namespace {

#define OFF(field) XtOffsetOf(XrtTableRec, table.field)
// An XtRImmediate default travels in a pointer-sized field, so the int is widened through intptr_t
// first, which also carries negative values such as k_unset.
#define INT_RES(name, cls, rep, field, def) \
    {(String)name, (String)cls, (String)rep, sizeof(int), OFF(field), (String)XtRImmediate, (XtPointer)(intptr_t)(def)}
#define BOOL_RES(name, cls, field, def) \
    {(String)name, (String)cls, (String)XtRBoolean, sizeof(Boolean), OFF(field), (String)XtRImmediate, (XtPointer)(def)}

// Scratch defaults of the context resources: values no caller gives.
const int k_unset = INT_MIN;
// True is 1 and False is 0, so 2 still fits a Boolean and can be told from both.
const Boolean k_unset_bool = 2;

// Layout: the inset of the cells from the table's edges, the padding of a
// cell's text, the scroll bars' thickness.
const int k_inset = 2;
const int k_pad_x = 4;
const int k_pad_y = 3;
const int k_sb = 15;

// The ctx_ fields give Xt a place to store the context resources. Their values are taken from the
// argument list instead, since the context can change between two arguments of one call and a
// field would keep only the last value.
XtResource resources[] = {
    BOOL_RES(XmNxrtTblAllowCellResize, XmCXrtTblAllowResize, allow_cell_resize, True),
    BOOL_RES(XmNxrtTblAllowResize, XmCXrtTblAllowResize, allow_resize, True),
    {(String)XmNxrtTblColumnLabels, (String)XmCXrtTblColumnLabels, (String)XmRXrtTblStringArray, sizeof(String *),
     OFF(column_labels), (String)XtRImmediate, (XtPointer) nullptr},
    {(String)XmNxrtTblContext, (String)XmCXrtTblContext, (String)XmRXrtTblContext, sizeof(XrtTblContext *),
     OFF(context_arg), (String)XtRImmediate, (XtPointer) nullptr},
    INT_RES(XmNxrtTblDisplayHorizScrollBar, XmCXrtTblDisplayScrollBar, XmRXrtTblDispSb, display_horiz_sb,
            XRTTBL_DISPSB_AS_NEEDED),
    INT_RES(XmNxrtTblDisplayVertScrollBar, XmCXrtTblDisplayScrollBar, XmRXrtTblDispSb, display_vert_sb,
            XRTTBL_DISPSB_AS_NEEDED),
    INT_RES(XmNxrtTblMode, XmCXrtTblMode, XmRXrtTblMode, mode, XRTTBL_MODE_TABLE),
    INT_RES(XmNxrtTblNumColumns, XmCXrtTblNumColumns, XtRInt, num_columns, 1),
    INT_RES(XmNxrtTblNumRows, XmCXrtTblNumRows, XtRInt, num_rows, 1),
    INT_RES(XmNxrtTblRepaint, XmCXrtTblRepaint, XtRInt, repaint, XRTTBL_REPAINT_ON),
    INT_RES(XmNxrtTblSelectionPolicy, XmCXrtTblSelectionPolicy, XmRXrtTblSelectPolicy, selection_policy,
            XRTTBL_SELECT_NONE),
    BOOL_RES(XmNxrtTblTrackCursor, XmCXrtTblTrackCursor, track_cursor, True),
    INT_RES(XmNxrtTblVisibleColumns, XmCXrtTblVisibleColumns, XtRInt, visible_columns, 0),
    INT_RES(XmNxrtTblVisibleRows, XmCXrtTblVisibleRows, XtRInt, visible_rows, 0),
    {(String)XmNxrtTblSelectCallback, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList),
     OFF(select_callback), (String)XtRCallback, (XtPointer) nullptr},
    INT_RES(XmNxrtTblAlignmentContext, XmCXrtTblAlignment, XmRXrtTblAlignment, ctx_alignment, k_unset),
    INT_RES(XmNxrtTblBorderTypeContext, XmCXrtTblBorderType, XmRXrtTblBorder, ctx_border_type, k_unset),
    {(String)XmNxrtTblCellValueContext, (String)XmCXrtTblCellValue, (String)XtRString, sizeof(String),
     OFF(ctx_cell_value), (String)XtRImmediate, (XtPointer) nullptr},
    INT_RES(XmNxrtTblCharWidthContext, XmCXrtTblCharWidth, XtRInt, ctx_char_width, k_unset),
    BOOL_RES(XmNxrtTblEditableContext, XmCXrtTblEditable, ctx_editable, k_unset_bool),
    {(String)XmNxrtTblFontListContext, (String)XmCXrtTblFontList, (String)XmRFontList, sizeof(XmFontList),
     OFF(ctx_font_list), (String)XtRImmediate, (XtPointer) nullptr},
    INT_RES(XmNxrtTblPixelHeightContext, XmCXrtTblPixelHeight, XtRInt, ctx_pixel_height, k_unset),
    INT_RES(XmNxrtTblPixelWidthContext, XmCXrtTblPixelWidth, XtRInt, ctx_pixel_width, k_unset),
    BOOL_RES(XmNxrtTblTraversableContext, XmCXrtTblTraversable, ctx_traversable, k_unset_bool),
};

// Defaults of the attributes, for cells no setting covers.
const long k_default[xrtk::TA_COUNT] = {XRTTBL_ALIGN_MIDDLE_BEGIN, XRTTBL_BORDER_ETCHED_IN, 10, True, 0,
                                        XRTTBL_VARIABLE, k_unset, True};

const xrtk::EnumName k_mode[] = {{"mode_list", XRTTBL_MODE_LIST}, {"mode_table", XRTTBL_MODE_TABLE}};
const xrtk::EnumName k_policy[] = {{"select_none", XRTTBL_SELECT_NONE},
                                   {"select_single", XRTTBL_SELECT_SINGLE},
                                   {"select_range", XRTTBL_SELECT_RANGE},
                                   {"select_multirange", XRTTBL_SELECT_MULTIRANGE}};
const xrtk::EnumName k_dispsb[] = {{"dispsb_as_needed", XRTTBL_DISPSB_AS_NEEDED},
                                   {"dispsb_always", XRTTBL_DISPSB_ALWAYS},
                                   {"dispsb_never", XRTTBL_DISPSB_NEVER}};
const xrtk::EnumName k_border[] = {{"border_none", XRTTBL_BORDER_NONE},       {"border_in", XRTTBL_BORDER_IN},
                                   {"border_out", XRTTBL_BORDER_OUT},         {"border_etched_in", XRTTBL_BORDER_ETCHED_IN},
                                   {"border_etched_out", XRTTBL_BORDER_ETCHED_OUT}, {"border_plain", XRTTBL_BORDER_PLAIN}};
// A value is three times the vertical place plus the horizontal one: middle_end is 1 * 3 + 2 = 5.
// draw_text takes it apart with / 3 and % 3, so the numbers can't be reordered.
const xrtk::EnumName k_align[] = {{"top_begin", 0},    {"top_center", 1},    {"top_end", 2},
                                  {"middle_begin", 3}, {"middle_center", 4}, {"middle_end", 5},
                                  {"bottom_begin", 6}, {"bottom_center", 7}, {"bottom_end", 8}};

// What applying an argument changed.
enum : unsigned { CH_NONE = 0, CH_CELLS = 1, CH_LAYOUT = 2 };

XrtTablePart &tp(Widget w)
{
    return ((XrtTableWidget)w)->table;
}

// Valid from the first lines of Initialize until Destroy deletes the model.
XrtTblModel &pm(Widget w)
{
    return *tp(w).model;
}

xrtk::TableModel &model(Widget w)
{
    return tp(w).model->m;
}

// ---- fonts and text widths ----

XFontStruct *font_of_list(Widget w, XmFontList list)
{
    // No list of its own means the cell follows the table's font, whatever that is at the time.
    if (!list)
        return tp(w).font;
    XrtTblModel &p = pm(w);
    auto it = p.font_of_list.find(list);
    if (it != p.font_of_list.end())
        return it->second;
    bool own;
    XFontStruct *f = xrtk::font_of(XtDisplay(w), list, &own);
    // Fonts the caller must free are kept here until Destroy, since the cache hands the same
    // pointer out again and again.
    if (f && own)
        p.own_fonts.push_back(f);
    // The fallback goes into the cache too, so a list without a usable font is searched only once.
    if (!f)
        f = tp(w).font;
    p.font_of_list[list] = f;
    return f;
}

// True when every cell is drawn in the table's font.
bool one_font(Widget w)
{
    // Settings are keyed by row and column. A single entry for all rows and all columns has
    // already become the table's font through set_table_font, so callers can skip the lookup for
    // each cell.
    const auto &fm = model(w).attrs[xrtk::TA_FONT_LIST];
    return fm.empty() || (fm.size() == 1 && fm.begin()->first == std::make_pair(XRTTBL_ALL, XRTTBL_ALL));
}

XFontStruct *cell_font(Widget w, int r, int c)
{
    if (one_font(w))
        return tp(w).font;
    return font_of_list(w, (XmFontList)(intptr_t)xrtk::tm_get(model(w), xrtk::TA_FONT_LIST, r, c, 0));
}

// Without a font each byte counts as 6 pixels, so "abcd" is 24 wide and the layout still works.
int text_w(XFontStruct *f, const std::string &s)
{
    return f ? XTextWidth(f, s.c_str(), (int)s.size()) : 6 * (int)s.size();
}

int line_h(XFontStruct *f)
{
    return f ? f->ascent + f->descent : 13;
}

// ---- sizes of columns and rows ----

void forget_widths(Widget w)
{
    // Marks each column unknown; the next widest_text call for a column then walks its rows again.
    std::fill(pm(w).widest.begin(), pm(w).widest.end(), -1);
}

// Walks all rows of the column once and keeps the result, so later calls cost nothing until the
// width is forgotten. The column must be below m.columns, as it indexes both the cache and the
// cells.
int widest_text(Widget w, int c)
{
    XrtTblModel &p = pm(w);
    xrtk::TableModel &m = p.m;
    if ((int)p.widest.size() < m.columns)
        p.widest.resize(m.columns, -1);
    if (p.widest[c] >= 0)
        return p.widest[c];
    // Labels are drawn in the table's font, not in a cell's, and are measured the same way.
    int widest = c < (int)m.labels.size() ? text_w(tp(w).font, m.labels[c]) : 0;
    bool same = one_font(w);
    for (int r = 0; r < m.rows; r++)
        if (const auto &v = m.cells[r][c])
            widest = std::max(widest, text_w(same ? tp(w).font : cell_font(w, r, c), *v));
    p.widest[c] = widest;
    return widest;
}

// A value came into cell (r, c): the widest text of its column grows with
// it; a replaced value as wide as the widest makes it unknown.
void note_value(Widget w, int r, int c, const std::string *old_text)
{
    // Call this after the new text is stored. With a widest of 40, replacing a text of 30 by one
    // of 50 gives 50; replacing a text of 40 gives -1, as only a walk of the column can tell what
    // is widest now.
    XrtTblModel &p = pm(w);
    // An unknown width stays unknown: the walk that finds it will read the new text as well.
    if (c >= (int)p.widest.size() || p.widest[c] < 0)
        return;
    XFontStruct *f = cell_font(w, r, c);
    if (old_text && text_w(f, *old_text) >= p.widest[c]) {
        p.widest[c] = -1;
        return;
    }
    if (const auto &v = p.m.cells[r][c])
        p.widest[c] = std::max(p.widest[c], text_w(f, *v));
}

// The width of a digit stands for one character. It is at least 1, because a column width of 0
// would mean hidden.
int char_px(Widget w)
{
    XFontStruct *f = tp(w).font;
    return f ? std::max(1, (int)XTextWidth(f, "0", 1)) : 6;
}

// With a character width of 10 and no font this is 10 * 6 + 2 * 4 = 68 pixels.
int default_column_width(Widget w)
{
    return (int)k_default[xrtk::TA_CHAR_WIDTH] * char_px(w) + 2 * k_pad_x;
}

// The pixel width of a column; 0 when hidden.
int column_width(Widget w, int c)
{
    // The pixel width decides first: hidden, then fitted to the texts, then a positive number
    // taken as it is. Unset, or any other value, falls through to the character width. Widths
    // belong to columns, so the attributes are asked for row 0.
    xrtk::TableModel &m = model(w);
    long pw = xrtk::tm_get(m, xrtk::TA_PIXEL_WIDTH, 0, c, k_unset);
    if (pw == XRTTBL_HIDDEN)
        return 0;
    // A column past the last one has no texts to measure and gets the padding alone; widest_text
    // must not be called for it.
    if (pw == XRTTBL_VARIABLE)
        return (c < m.columns ? widest_text(w, c) : 0) + 2 * k_pad_x;
    if (pw != k_unset && pw > 0)
        return (int)pw;
    // A character width of 5 with digits 7 pixels wide gives 5 * 7 + 8 = 43. Values below 1 count
    // as 1.
    long cw = xrtk::tm_get(m, xrtk::TA_CHAR_WIDTH, 0, c, k_default[xrtk::TA_CHAR_WIDTH]);
    return (int)std::max(1L, cw) * char_px(w) + 2 * k_pad_x;
}

int default_row_height(Widget w)
{
    return line_h(tp(w).font) + 2 * k_pad_y;
}

// Gives 0 for a hidden row, and callers rely on that to skip it. A fixed height is used as it
// stands, with no padding added.
int row_height(Widget w, int r)
{
    xrtk::TableModel &m = model(w);
    long ph = xrtk::tm_get(m, xrtk::TA_PIXEL_HEIGHT, r, 0, XRTTBL_VARIABLE);
    if (ph == XRTTBL_HIDDEN)
        return 0;
    if (ph == XRTTBL_VARIABLE || ph < 0) {
        // With one font each fitted row is equally high, so the walk over the columns is saved.
        // Rows outside the table take the default height too, since they have no cells to look at.
        if (one_font(w) || r < 0 || r >= m.rows)
            return default_row_height(w);
        // With mixed fonts the tallest font of the row's cells decides, counting empty cells as
        // well, so a row does not change height when a value comes in.
        int h = 0;
        for (int c = 0; c < m.columns; c++)
            h = std::max(h, line_h(cell_font(w, r, c)));
        return h + 2 * k_pad_y;
    }
    return (int)ph;
}

// Zero when there are no labels, so callers can add or subtract it without a test.
int label_height(Widget w)
{
    return model(w).labels.empty() ? 0 : default_row_height(w);
}

// ---- layout ----

// Where cells go: the area inside the inset, under the labels, beside the
// scroll bars shown.
struct Area {
    int x0, y0, x1, y1;   // cells from (x0, y0) to before (x1, y1)
    bool vsb, hsb;
};

// Adds up all columns, hidden ones as 0. This is cheap only because fitted widths are cached.
int total_width(Widget w)
{
    int sum = 0;
    for (int c = 0; c < model(w).columns; c++)
        sum += column_width(w, c);
    return sum;
}

// Whether rows from `from` on all fit in `avail` pixels.
bool rows_fit(Widget w, int from, int avail)
{
    // Stops at the first row that runs over, so a long table costs no more than the rows that fit.
    int h = 0;
    for (int r = from; r < model(w).rows; r++) {
        h += row_height(w, r);
        if (h > avail)
            return false;
    }
    return true;
}

Area area_of(Widget w)
{
    XrtTablePart &t = tp(w);
    int W = w->core.width, H = w->core.height;
    Area a{k_inset, k_inset + label_height(w), W - k_inset, H - k_inset, false, false};
    int tw = total_width(w);
    // Each bar takes 15 pixels from the other direction, so showing one can make the other needed.
    // Columns of 95 pixels fit in 100, but not in the 85 left beside a vertical bar; the second
    // pass sees that. Two passes are enough, as less room never makes a bar unneeded.
    for (int pass = 0; pass < 2; pass++) {
        int avail_h = a.y1 - a.y0 - (a.hsb ? k_sb : 0);
        int avail_w = a.x1 - a.x0 - (a.vsb ? k_sb : 0);
        a.vsb = t.display_vert_sb == XRTTBL_DISPSB_ALWAYS ||
                (t.display_vert_sb == XRTTBL_DISPSB_AS_NEEDED && !rows_fit(w, 0, avail_h));
        a.hsb = t.display_horiz_sb == XRTTBL_DISPSB_ALWAYS ||
                (t.display_horiz_sb == XRTTBL_DISPSB_AS_NEEDED && tw > avail_w);
    }
    // A bar lies against the window's edge, so the cells end where it begins. The max keeps the
    // area from turning inside out in a very small window.
    if (a.vsb)
        a.x1 = std::max(a.x0, W - k_sb);
    if (a.hsb)
        a.y1 = std::max(a.y0, H - k_sb);
    return a;
}

// The first top row from which every later row is in view.
int last_top_row(Widget w, int avail)
{
    // Counts back from the last row while rows still fit. Ten rows of 20 pixels in 50 give 8: rows
    // 9 and 8 take 40, and row 7 would make 60. An empty table, or one that fits whole, gives 0.
    int h = 0, r = model(w).rows;
    while (r > 0) {
        int rh = row_height(w, r - 1);
        // The test h > 0 takes one row even when it is higher than the area, so the last row can
        // still be scrolled to.
        if (h + rh > avail && h > 0)
            break;
        h += rh;
        r--;
        if (h >= avail)
            break;
    }
    return r;
}

int last_left_column(Widget w, int avail)
{
    // The same walk for columns: widths of 100, 60 and 50 in 120 pixels give column 1, as 50 + 60
    // fits and another 100 does not.
    int sum = 0, c = model(w).columns;
    while (c > 0) {
        int cw = column_width(w, c - 1);
        if (sum + cw > avail && sum > 0)
            break;
        sum += cw;
        c--;
        if (sum >= avail)
            break;
    }
    return c;
}

void set_bar(Widget sb, int cache[4], int maximum, int slider, int value)
{
    // Motif wants the maximum above the minimum, a slider of at least 1 and a value no greater
    // than maximum minus slider. The clamps run in this order because each uses the one before. An
    // empty table gives maximum 1, slider 1 and value 0.
    maximum = std::max(1, maximum);
    slider = std::clamp(slider, 1, maximum);
    value = std::clamp(value, 0, maximum - slider);
    // The cache starts at -1, which no clamped maximum can equal, so the first call gets through.
    if (cache[0] == maximum && cache[1] == slider && cache[2] == value)
        return;
    cache[0] = maximum;
    cache[1] = slider;
    cache[2] = value;
    // All settings go in one call, so that the bar checks slider and value against the new maximum
    // and not the old one.
    XtVaSetValues(sb, XmNminimum, 0, XmNmaximum, maximum, XmNsliderSize, slider, XmNvalue, value, XmNpageIncrement,
                  slider, XmNincrement, 1, nullptr);
}

void show_bar(Widget sb, bool &shown, bool show, int x, int y, int wd, int ht)
{
    if (show) {
        // The table is the bar's parent and configures it directly. X allows no window of zero
        // size, hence the minimum of 1.
        if (sb->core.x != x || sb->core.y != y || sb->core.width != wd || sb->core.height != ht)
            XtConfigureWidget(sb, x, y, std::max(1, wd), std::max(1, ht), 0);
        // Placed before it is managed, so the bar does not appear at its old position first.
        if (!shown)
            XtManageChild(sb);
    } else if (shown) {
        XtUnmanageChild(sb);
    }
    shown = show;
}

// Brings the scroll bars and the first row and column in view in line
// with the table's contents and size; repainting suspended or not.
void place_scrollbars(Widget w)
{
    XrtTablePart &t = tp(w);
    XrtTblModel &p = pm(w);
    xrtk::TableModel &m = model(w);
    Area a = area_of(w);
    int max_top = last_top_row(w, a.y1 - a.y0);
    int max_left = last_left_column(w, a.x1 - a.x0);
    // Rows may have gone or the window may have grown, so the old top row can lie past the last
    // useful one. This is done before the realized test, so the positions are right for a table
    // without a window too.
    t.top_row = std::clamp(t.top_row, 0, max_top);
    t.left_column = std::clamp(t.left_column, 0, max_left);
    // Before that the bars stay unmanaged; Realize calls this again once the window exists.
    if (!XtIsRealized(w))
        return;
    int W = w->core.width, H = w->core.height;
    show_bar(t.vert_sb, p.vsb_shown, a.vsb, W - k_sb, 0, k_sb, H - (a.hsb ? k_sb : 0));
    show_bar(t.horiz_sb, p.hsb_shown, a.hsb, 0, H - k_sb, W - (a.vsb ? k_sb : 0), k_sb);
    // The bar counts rows, not pixels. With 100 rows and a last top row of 90 the slider is 10 and
    // the value runs to 90, exactly the range of top_row.
    set_bar(t.vert_sb, p.vsb, m.rows, m.rows - max_top, t.top_row);
    set_bar(t.horiz_sb, p.hsb, m.columns, m.columns - max_left, t.left_column);
}

// The size the table would like, from the visible row and column counts where given. The result
// includes the inset on both sides and is held between 20 and 32767, so it fits X's 16-bit sizes.
void preferred(Widget w, Dimension *pw, Dimension *ph)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    int width = 0, height = label_height(w);
    int want_cols = t.visible_columns > 0 ? t.visible_columns : m.columns;
    int shown = 0;
    // Hidden columns have width 0 and are passed over without being counted, so visible_columns
    // means columns that can be seen.
    for (int c = 0; c < m.columns && shown < want_cols; c++)
        if (int cw = column_width(w, c)) {
            width += cw;
            shown++;
        }
    // Columns asked for beyond those the table has get the default width: 5 wanted and 3 found
    // adds two of them.
    if (t.visible_columns > 0)
        width += (want_cols - shown) * default_column_width(w);
    // Without a wanted number of rows, the table asks for its own rows, but for at least 1 and at
    // most 10.
    int want_rows = t.visible_rows > 0 ? t.visible_rows : std::max(1, std::min(m.rows, 10));
    for (int r = 0; r < want_rows; r++)
        height += r < m.rows ? row_height(w, r) : default_row_height(w);
    // Under "as needed" the bar's room is added when the table has more rows than it asks to show;
    // otherwise the bar would cover part of the last column.
    if (t.display_vert_sb == XRTTBL_DISPSB_ALWAYS || (t.display_vert_sb == XRTTBL_DISPSB_AS_NEEDED && m.rows > want_rows))
        width += k_sb;
    if (t.display_horiz_sb == XRTTBL_DISPSB_ALWAYS ||
        (t.display_horiz_sb == XRTTBL_DISPSB_AS_NEEDED && t.visible_columns > 0 && shown < m.columns))
        height += k_sb;
    *pw = (Dimension)std::clamp(width + 2 * k_inset, 20, 32767);
    *ph = (Dimension)std::clamp(height + 2 * k_inset, 20, 32767);
}

// A table that says how many rows or columns it shows sizes itself: it
// asks its parent for its preferred size whenever that changes.
bool sizes_itself(Widget w)
{
    return tp(w).visible_rows > 0 || tp(w).visible_columns > 0;
}

// ---- drawing ----

void request_redraw(Widget w)
{
    XrtTblModel &p = pm(w);
    if (!XtIsRealized(w))
        return;
    // Leaves redraw_asked alone, so that the request made on resuming is not taken for one already
    // under way.
    if (tp(w).repaint == XRTTBL_REPAINT_OFF)
        return;   // painted when repainting resumes
    // Width and height 0 mean up to the window's edges, and True asks the server for an exposure.
    // The flag stays set until Redisplay, so many changes in a row lead to a single paint.
    if (!p.redraw_asked) {
        p.redraw_asked = true;
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
    }
}

// After the contents or sizes changed: scroll bars, the parent's say on
// the size, and one redraw.
void relayout(Widget w)
{
    place_scrollbars(w);
    // Only a managed table asks its parent. The bars are placed before this as well, because the
    // parent may refuse and leave the size as it is.
    if (sizes_itself(w) && XtIsManaged(w)) {
        Dimension pw, ph;
        preferred(w, &pw, &ph);
        if (pw != w->core.width || ph != w->core.height) {
            Dimension rw, rh;
            XtGeometryResult res = XtMakeResizeRequest(w, pw, ph, &rw, &rh);
            // Almost comes with a compromise in rw and rh. By Xt's rules asking for exactly that
            // size right away is granted.
            if (res == XtGeometryAlmost)
                res = XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
            // The core size has changed by now, so area and bars are worked out once more for it.
            if (res == XtGeometryYes)
                place_scrollbars(w);
        }
    }
    request_redraw(w);
}

void ensure_gcs(Widget w)
{
    XrtTablePart &t = tp(w);
    // Both GCs are made together at the first paint, since they need the window, and SetValues
    // clears both together. Testing one of them is therefore enough.
    if (t.gc)
        return;
    Display *d = XtDisplay(w);
    XGCValues v;
    v.foreground = ((XmManagerWidget)w)->manager.foreground;
    v.background = w->core.background_pixel;
    v.graphics_exposures = False;
    t.gc = XCreateGC(d, XtWindow(w), GCForeground | GCBackground | GCGraphicsExposures, &v);
    // Swapped colours give the GC for texts on a selected cell, whose ground is filled with the
    // foreground.
    std::swap(v.foreground, v.background);
    pm(w).inverse_gc = XCreateGC(d, XtWindow(w), GCForeground | GCBackground | GCGraphicsExposures, &v);
}

void add_shadow(std::vector<XSegment> &top, std::vector<XSegment> &bottom, int x, int y, int wd, int ht)
{
    // The frame lies inside the rectangle: at x 0 with a width of 10 its right edge is at 9, so
    // neighbouring cells do not draw over each other.
    short x0 = (short)x, y0 = (short)y, x1 = (short)(x + wd - 1), y1 = (short)(y + ht - 1);
    // The first list gets the top and left edges, the second the bottom and right ones. Callers
    // choose the relief by the order in which they pass light and dark.
    top.push_back({x0, y0, x1, y0});
    top.push_back({x0, y0, x0, y1});
    bottom.push_back({x0, y1, x1, y1});
    bottom.push_back({x1, y0, x1, y1});
}

// The border of one cell into the segment lists of the light and dark
// shadow and of the foreground.
void add_border(std::vector<XSegment> *segs, long border, int x, int y, int wd, int ht)
{
    std::vector<XSegment> &light = segs[0], &dark = segs[1], &fg = segs[2];
    switch (border) {
    // Dark edges at the top and left look sunken; the same call with the lists exchanged looks
    // raised.
    case XRTTBL_BORDER_IN: add_shadow(dark, light, x, y, wd, ht); break;
    case XRTTBL_BORDER_OUT: add_shadow(light, dark, x, y, wd, ht); break;
    // Two frames one pixel apart with opposite shading look like a groove; the case below
    // exchanges them for a ridge.
    case XRTTBL_BORDER_ETCHED_IN:
        add_shadow(dark, light, x, y, wd, ht);
        add_shadow(light, dark, x + 1, y + 1, wd - 2, ht - 2);
        break;
    case XRTTBL_BORDER_ETCHED_OUT:
        add_shadow(light, dark, x, y, wd, ht);
        add_shadow(dark, light, x + 1, y + 1, wd - 2, ht - 2);
        break;
    case XRTTBL_BORDER_PLAIN: add_shadow(fg, fg, x, y, wd, ht); break;
    default: break;
    }
}

// Draws a text in its cell, cut to the cell's width.
void draw_text(Display *d, Window win, GC gc, XFontStruct *f, int x, int y, int cw, int rh, const std::string &s,
               int align)
{
    if (!f || s.empty())
        return;
    int room = cw - 2 * k_pad_x;
    int n = (int)s.size(), tw = XTextWidth(f, s.c_str(), n);
    // Drops one byte at a time from the end and measures again until the text fits between the
    // paddings. A cell too narrow for one character draws nothing.
    while (n > 0 && tw > room) {
        n--;
        tw = XTextWidth(f, s.c_str(), n);
    }
    if (n == 0)
        return;
    // An alignment of 5 gives h = 2 and v = 1: right, middle.
    int h = align % 3, v = align / 3;
    int tx = h == 0 ? x + k_pad_x : h == 1 ? x + (cw - tw) / 2 : x + cw - k_pad_x - tw;
    // XDrawString wants the baseline. In a row of 20 with ascent 10 and descent 4 the middle is
    // (20 + 10 - 4) / 2 = 13, so the text covers 3 to 17, with 3 pixels free on both sides.
    int ty = v == 0 ? y + k_pad_y + f->ascent
                    : v == 1 ? y + (rh + f->ascent - f->descent) / 2 : y + rh - k_pad_y - f->descent;
    XDrawString(d, win, gc, tx, ty, s.c_str(), n);
}

void paint(Widget w)
{
    XrtTablePart &t = tp(w);
    XrtTblModel &p = pm(w);
    if (!XtIsRealized(w))
        return;
    if (t.repaint == XRTTBL_REPAINT_OFF)
        return;   // painted when repainting resumes
    // Must come after the realized test above, as the GCs are made on the window.
    ensure_gcs(w);
    Display *d = XtDisplay(w);
    Window win = XtWindow(w);
    XmManagerWidget mw = (XmManagerWidget)w;
    xrtk::TableModel &m = model(w);
    Area a = area_of(w);
    XClearArea(d, win, 0, 0, w->core.width, w->core.height, False);
    // Borders, fills and texts are gathered first and sent in a few large requests instead of
    // several for each cell. The index order is light, dark, foreground, as add_border fills them
    // and gcs below draws them.
    std::vector<XSegment> segs[3];
    struct Text {
        int x, y, cw, rh, align;
        // Points into the model and is not copied; nothing in paint changes the model before the
        // texts are drawn.
        const std::string *s;
        XFontStruct *f;
        bool inverse;
    };
    std::vector<Text> texts;
    std::vector<XRectangle> fills;
    std::vector<int> xs;   // left edge of each column in view, -1 when not
    xs.assign(m.columns, -1);
    {
        int x = a.x0;
        // A column that starts before the right edge is included even when it runs past it, so the
        // last one can be in view in part.
        for (int c = t.left_column; c < m.columns && x < a.x1; c++) {
            int cw = column_width(w, c);
            if (cw == 0)
                continue;
            xs[c] = x;
            x += cw;
        }
    }
    if (!m.labels.empty()) {
        // area_of has already left room for the labels, so they go just above the first row.
        int lh = label_height(w), y = a.y0 - lh;
        for (int c = t.left_column; c < m.columns; c++) {
            if (xs[c] < 0)
                continue;
            int cw = column_width(w, c);
            add_border(segs, XRTTBL_BORDER_OUT, xs[c], y, cw, lh);
            if (c < (int)m.labels.size())
                texts.push_back({xs[c], y, cw, lh, XRTTBL_ALIGN_MIDDLE_CENTER, &m.labels[c], t.font, false});
        }
    }
    bool same_font = one_font(w);
    bool any_border = !m.attrs[xrtk::TA_BORDER_TYPE].empty() || k_default[xrtk::TA_BORDER_TYPE] != XRTTBL_BORDER_NONE;
    int y = a.y0;
    for (int r = t.top_row; r < m.rows && y < a.y1; r++) {
        int rh = row_height(w, r);
        if (rh == 0)
            continue;
        bool row_selected = p.selected_row == r && t.selection_policy != XRTTBL_SELECT_NONE;
        for (int c = t.left_column; c < m.columns; c++) {
            if (xs[c] < 0)
                continue;
            int cw = column_width(w, c);
            // In list mode the selection covers the row's cells; in table mode only the cell that
            // was clicked.
            bool selected = row_selected && (t.mode == XRTTBL_MODE_LIST || p.selected_column == c);
            if (selected)
                fills.push_back({(short)xs[c], (short)y, (unsigned short)cw, (unsigned short)rh});
            if (any_border)
                add_border(segs, xrtk::tm_get(m, xrtk::TA_BORDER_TYPE, r, c, k_default[xrtk::TA_BORDER_TYPE]), xs[c],
                           y, cw, rh);
            if (const auto &v = m.cells[r][c])
                texts.push_back({xs[c], y, cw, rh,
                                 (int)xrtk::tm_get(m, xrtk::TA_ALIGNMENT, r, c, k_default[xrtk::TA_ALIGNMENT]), &*v,
                                 same_font ? t.font : cell_font(w, r, c), selected});
        }
        y += rh;
    }
    // Fills go first, so that borders and texts come to lie on top of them.
    if (!fills.empty())
        XFillRectangles(d, win, t.gc, fills.data(), (int)fills.size());
    GC gcs[3] = {mw->manager.top_shadow_GC, mw->manager.bottom_shadow_GC, t.gc};
    for (int i = 0; i < 3; i++)
        if (!segs[i].empty())
            XDrawSegments(d, win, gcs[i], segs[i].data(), (int)segs[i].size());
    // The last font set in each of the two GCs, so XSetFont is sent only when it changes. They
    // start as null because a GC can still hold a font from the previous paint.
    XFontStruct *current[2] = {nullptr, nullptr};
    for (const Text &tx : texts) {
        GC gc = tx.inverse ? p.inverse_gc : t.gc;
        XFontStruct *&cur = current[tx.inverse ? 1 : 0];
        if (tx.f && tx.f != cur) {
            XSetFont(d, gc, tx.f->fid);
            cur = tx.f;
        }
        draw_text(d, win, gc, tx.f, tx.x, tx.y, tx.cw, tx.rh, *tx.s, tx.align);
    }
}

// ---- the context resources ----

void set_table_font(Widget w, XmFontList list)
{
    XrtTablePart &t = tp(w);
    XrtTblModel &p = pm(w);
    // A null list brings back the kit's font. Its struct was loaded at creation, so nothing is
    // searched here.
    if (!list)
        list = p.default_list;
    p.table_list = list;
    XFontStruct *f = list == p.default_list ? p.kit_font : font_of_list(w, list);
    t.font = f ? f : p.kit_font;
    // Widths measured in the former font no longer hold.
    forget_widths(w);
}

// Applies one argument of a context resource at the current context.
unsigned apply_context_arg(Widget w, const Arg &a)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    const char *n = a.name;
    // strstr returns n itself only when the name begins with xrtTbl, so arguments of other classes
    // are dropped after one test.
    if (!n || strstr(n, "xrtTbl") != n)
        return CH_NONE;
    // Read anew for each argument: a context given earlier in the same list applies to the
    // settings after it, up to the next context.
    int r = t.context.row, c = t.context.column;
    if (strcmp(n, XmNxrtTblContext) == 0) {
        const XrtTblContext *ctx = (const XrtTblContext *)a.value;
        // The context is copied, so the caller's struct need not live on. A null one means all
        // cells.
        t.context = ctx ? *ctx : XrtTblContext{XRTTBL_ALL, XRTTBL_ALL};
        return CH_NONE;
    }
    if (strcmp(n, XmNxrtTblCellValueContext) == 0) {
        const char *v = (const char *)a.value;
        if (r >= 0 && c >= 0 && r < m.rows && c < m.columns) {
            // One cell of the table: the usual case, kept short.
            auto &cell = m.cells[r][c];
            // The old text is moved out before the new one is stored, because note_value compares
            // both. A null value leaves the cell empty.
            std::optional<std::string> old;
            if (cell)
                old.swap(cell);
            if (v)
                cell.emplace(v);
            std::vector<int> &widest = pm(w).widest;
            // The column's width before and after tells whether the layout is touched. With a
            // widest of 40, a text of 30 put in an empty cell leaves 40, so only the cells are
            // redrawn and the sizes stay.
            int before = (int)widest.size() > c ? widest[c] : -1;
            note_value(w, r, c, old ? &*old : nullptr);
            int after = (int)widest.size() > c ? widest[c] : -1;
            bool variable = xrtk::tm_get(m, xrtk::TA_PIXEL_WIDTH, 0, c, k_unset) == XRTTBL_VARIABLE;
            // Only a fitted column changes size with its texts. A width below 0 after the change
            // is unknown and may have shrunk, so it counts as changed.
            return CH_CELLS | (variable && (after != before || after < 0) ? CH_LAYOUT : CH_NONE);
        }
        // True here means the model's size may differ from the resource fields. They are brought
        // in line, as SetValues compares them with the model and would otherwise resize it back at
        // the next call.
        if (xrtk::tm_set_value(m, r, c, v)) {
            t.num_rows = m.rows;
            t.num_columns = m.columns;
            // New columns' widest texts are found when asked for.
            if ((int)pm(w).widest.size() > m.columns)
                pm(w).widest.resize(m.columns);
        }
        if (r >= 0 && c >= 0)
            note_value(w, r, c, nullptr);   // a cell of its own: the widths grow with it
        else
            forget_widths(w);
        return CH_CELLS | CH_LAYOUT;
    }
    // The attributes that are plain numbers, with what a change to each calls for. Editable and
    // traversable ask for nothing, since neither is drawn or measured here.
    struct {
        const char *name;
        xrtk::TblAttr attr;
        bool boolean;
        unsigned change;
    } table[] = {{XmNxrtTblAlignmentContext, xrtk::TA_ALIGNMENT, false, CH_CELLS},
                 {XmNxrtTblBorderTypeContext, xrtk::TA_BORDER_TYPE, false, CH_CELLS},
                 {XmNxrtTblCharWidthContext, xrtk::TA_CHAR_WIDTH, false, CH_LAYOUT},
                 {XmNxrtTblEditableContext, xrtk::TA_EDITABLE, true, CH_NONE},
                 {XmNxrtTblPixelHeightContext, xrtk::TA_PIXEL_HEIGHT, false, CH_LAYOUT},
                 {XmNxrtTblPixelWidthContext, xrtk::TA_PIXEL_WIDTH, false, CH_LAYOUT},
                 {XmNxrtTblTraversableContext, xrtk::TA_TRAVERSABLE, true, CH_NONE}};
    for (const auto &e : table)
        if (strcmp(n, e.name) == 0) {
            // A Boolean is reduced to 0 or 1. Other values pass through int, so that a negative
            // constant keeps its sign when widened to long.
            long v = e.boolean ? ((Boolean)a.value != False) : (long)(int)a.value;
            xrtk::tm_set(m, e.attr, r, c, v);
            return e.change;
        }
    if (strcmp(n, XmNxrtTblFontListContext) == 0) {
        XmFontList f = (XmFontList)a.value;
        if (f) {
            // The table keeps a copy of its own, so the caller may free the list after the call.
            // Copies stay until Destroy even when replaced, as the font cache uses their
            // addresses.
            f = XmFontListCopy(f);
            pm(w).fonts.push_back(f);
        }
        xrtk::tm_set(m, xrtk::TA_FONT_LIST, r, c, (long)(intptr_t)f);
        // A font for all cells also becomes the table's font, which labels and default sizes use.
        if (r == XRTTBL_ALL && c == XRTTBL_ALL)
            set_table_font(w, f);
        forget_widths(w);
        return CH_CELLS | CH_LAYOUT;
    }
    return CH_NONE;
}

// Copies the null-terminated list into the model, where drawing and measuring read it. A null list
// means no label row. Labels count towards fitted widths, so those are forgotten.
void set_labels(Widget w)
{
    xrtk::TableModel &m = model(w);
    m.labels.clear();
    for (int i = 0; tp(w).column_labels && tp(w).column_labels[i]; i++)
        m.labels.push_back(tp(w).column_labels[i]);
    forget_widths(w);
}

void scrolled(Widget sb, XtPointer client, XtPointer call)
{
    Widget w = (Widget)client;
    XrtTablePart &t = tp(w);
    XmScrollBarCallbackStruct *cbs = (XmScrollBarCallbackStruct *)call;
    // The bar has already moved by itself. Its new value goes into the cache, so that set_bar
    // compares with what the bar really shows.
    int *cache = sb == t.vert_sb ? pm(w).vsb : pm(w).hsb;
    cache[2] = cbs->value;
    if (sb == t.vert_sb) {
        // A drag ends with a value-changed call that repeats the last value; returning here saves
        // a second paint.
        if (t.top_row == cbs->value)
            return;
        t.top_row = cbs->value;
    } else {
        if (t.left_column == cbs->value)
            return;
        t.left_column = cbs->value;
    }
    // Drawn at once: a page of the table costs less than the round trip of
    // an exposure.
    paint(w);
}

// The context resources the resource database gives this table, looked up
// apart from the argument list, applied to all cells.
void apply_database_defaults(Widget w)
{
    // Gathered in a struct of its own, apart from the widget's record, with the unset marks as
    // defaults. What still holds its mark afterwards was not in the database and is not applied.
    struct {
        int alignment, border_type, char_width, pixel_height, pixel_width;
        Boolean editable, traversable;
        XmFontList font_list;
    } db;
#define DB_OFF(field) XtOffsetOf(decltype(db), field)
#define DB_INT(name, cls, rep, field) \
    {(String)name, (String)cls, (String)rep, sizeof(int), DB_OFF(field), (String)XtRImmediate, (XtPointer)(intptr_t)k_unset}
#define DB_BOOL(name, cls, field) \
    {(String)name, (String)cls, (String)XtRBoolean, sizeof(Boolean), DB_OFF(field), (String)XtRImmediate, \
     (XtPointer)(intptr_t)k_unset_bool}
    XtResource res[] = {
        DB_INT(XmNxrtTblAlignmentContext, XmCXrtTblAlignment, XmRXrtTblAlignment, alignment),
        DB_INT(XmNxrtTblBorderTypeContext, XmCXrtTblBorderType, XmRXrtTblBorder, border_type),
        DB_INT(XmNxrtTblCharWidthContext, XmCXrtTblCharWidth, XtRInt, char_width),
        DB_INT(XmNxrtTblPixelHeightContext, XmCXrtTblPixelHeight, XtRInt, pixel_height),
        DB_INT(XmNxrtTblPixelWidthContext, XmCXrtTblPixelWidth, XtRInt, pixel_width),
        DB_BOOL(XmNxrtTblEditableContext, XmCXrtTblEditable, editable),
        DB_BOOL(XmNxrtTblTraversableContext, XmCXrtTblTraversable, traversable),
        {(String)XmNxrtTblFontListContext, (String)XmCXrtTblFontList, (String)XmRFontList, sizeof(XmFontList),
         DB_OFF(font_list), (String)XtRImmediate, (XtPointer) nullptr},
    };
#undef DB_INT
#undef DB_BOOL
#undef DB_OFF
    if (!XtParent(w))
        return;
    // Asked through the parent with the table's own name and class, the lookup follows the path
    // that Xt uses for the table itself. No arguments are passed, so only the database can supply
    // values.
    XtGetSubresources(XtParent(w), &db, XtName(w), w->core.widget_class->core_class.class_name, res, XtNumber(res),
                      nullptr, 0);
    const std::pair<const char *, int> ints[] = {{XmNxrtTblAlignmentContext, db.alignment},
                                                 {XmNxrtTblBorderTypeContext, db.border_type},
                                                 {XmNxrtTblCharWidthContext, db.char_width},
                                                 {XmNxrtTblPixelHeightContext, db.pixel_height},
                                                 {XmNxrtTblPixelWidthContext, db.pixel_width}};
    // Goes through the same code as an argument, while the context is still all cells, so each
    // value becomes the setting for the whole table.
    for (const auto &[name, v] : ints)
        if (v != k_unset)
            apply_context_arg(w, Arg{(String)name, (XtArgVal)v});
    if (db.editable != k_unset_bool)
        apply_context_arg(w, Arg{(String)XmNxrtTblEditableContext, (XtArgVal)db.editable});
    if (db.traversable != k_unset_bool)
        apply_context_arg(w, Arg{(String)XmNxrtTblTraversableContext, (XtArgVal)db.traversable});
    if (db.font_list)
        apply_context_arg(w, Arg{(String)XmNxrtTblFontListContext, (XtArgVal)db.font_list});
}

void ClassInitialize()
{
    // Xt runs this once, before the first table's resources are converted. Each count must match
    // the length of its table.
    xrtk::register_enum(XmRXrtTblMode, k_mode, 2);
    xrtk::register_enum(XmRXrtTblSelectPolicy, k_policy, 4);
    xrtk::register_enum(XmRXrtTblDispSb, k_dispsb, 3);
    xrtk::register_enum(XmRXrtTblBorder, k_border, 6);
    xrtk::register_enum(XmRXrtTblAlignment, k_align, 9);
}

void Initialize(Widget, Widget w, ArgList args, Cardinal *nargs)
{
    XrtTablePart &t = tp(w);
    // Comes first, since the helpers called below reach their state through this pointer.
    t.model = new XrtTblModel;
    XrtTblModel &p = pm(w);
    t.context = {XRTTBL_ALL, XRTTBL_ALL};
    t.context_arg = &t.context;
    // The record holds the caller's list at this point. The table takes a copy, which SetValues
    // replaces and Destroy frees.
    t.column_labels = xrtk::copy_string_list(t.column_labels);
    t.num_rows = std::max(0, t.num_rows);
    t.num_columns = std::max(0, t.num_columns);
    // The cells must exist before the arguments are applied, so that a cell value in the list
    // finds its cell.
    xrtk::tm_resize(model(w), t.num_rows, t.num_columns);
    t.top_row = t.left_column = 0;
    t.gc = nullptr;
    t.redraw_pending = False;
    bool own;
    // The font is needed before labels and arguments, as text widths are measured with it.
    p.kit_font = t.font = xrtk::font_of(XtDisplay(w), nullptr, &own);
    p.kit_font_own = own;
    t.own_font = False;   // the kit font is the model's (kit_font)
    if (t.font) {
        p.default_list = XmFontListCreate(t.font, (char *)XmFONTLIST_DEFAULT_TAG);
        // Entered in the cache, so that a lookup of the default list finds the font already loaded
        // and does not load it twice.
        p.font_of_list[p.default_list] = t.font;
    }
    p.table_list = p.default_list;
    set_labels(w);
    // Context resources from the resource database apply to all cells
    // first (also those the argument list names again: the arguments come
    // after them); then the argument list, in order.
    apply_database_defaults(w);
    for (Cardinal i = 0; i < *nargs; i++)
        apply_context_arg(w, args[i]);
    t.context_arg = &t.context;
    // The bars are created unmanaged; show_bar manages them when the layout calls for them.
    t.horiz_sb = XtVaCreateWidget("horizScrollBar", xmScrollBarWidgetClass, w, XmNorientation, XmHORIZONTAL, nullptr);
    t.vert_sb = XtVaCreateWidget("vertScrollBar", xmScrollBarWidgetClass, w, XmNorientation, XmVERTICAL, nullptr);
    // Both callbacks are needed: drag reports while the slider is held, value-changed covers
    // arrows, paging and the release.
    XtAddCallback(t.horiz_sb, XmNvalueChangedCallback, scrolled, (XtPointer)w);
    XtAddCallback(t.horiz_sb, XmNdragCallback, scrolled, (XtPointer)w);
    XtAddCallback(t.vert_sb, XmNvalueChangedCallback, scrolled, (XtPointer)w);
    XtAddCallback(t.vert_sb, XmNdragCallback, scrolled, (XtPointer)w);
    Dimension pw, ph;
    preferred(w, &pw, &ph);
    // A size the creator gave is kept; 0 means none was given.
    if (w->core.width == 0)
        w->core.width = pw;
    if (w->core.height == 0)
        w->core.height = ph;
}

void Destroy(Widget w)
{
    XrtTablePart &t = tp(w);
    XrtTblModel &p = pm(w);
    xrtk::free_string_list(t.column_labels);
    for (XmFontList f : p.fonts)
        XmFontListFree(f);
    if (p.default_list)
        XmFontListFree(p.default_list);
    // t.font needs no freeing of its own, as it is one of these fonts or the kit's.
    for (XFontStruct *f : p.own_fonts)
        XFreeFont(XtDisplay(w), f);
    if (p.kit_font_own && p.kit_font)
        XFreeFont(XtDisplay(w), p.kit_font);
    if (t.gc)
        XFreeGC(XtDisplay(w), t.gc);
    if (p.inverse_gc)
        XFreeGC(XtDisplay(w), p.inverse_gc);
    // Last, because p refers to the object deleted here.
    delete t.model;
    t.model = nullptr;
}

Boolean SetValues(Widget old, Widget, Widget w, ArgList args, Cardinal *nargs)
{
    XrtTablePart &o = tp(old), &t = tp(w);
    XrtTblModel &p = pm(w);
    unsigned change = CH_NONE;
    // Pointers are compared, not texts. The record holds the table's own copy, so passing that
    // pointer back changes nothing, while another list is copied before the old copy is freed.
    if (t.column_labels != o.column_labels) {
        t.column_labels = xrtk::copy_string_list(t.column_labels);
        xrtk::free_string_list(o.column_labels);
        set_labels(w);
        change |= CH_CELLS | CH_LAYOUT;
    }
    t.num_rows = std::max(0, t.num_rows);
    t.num_columns = std::max(0, t.num_columns);
    // Compared with the model and not the old record, since the model is what must be resized.
    if (t.num_rows != model(w).rows || t.num_columns != model(w).columns) {
        bool fewer = t.num_rows < model(w).rows || t.num_columns < model(w).columns;
        xrtk::tm_resize(model(w), t.num_rows, t.num_columns);
        // A row taken away may have held the widest text. New cells are empty, so growing leaves
        // the known widths right.
        if (fewer)
            forget_widths(w);
        if (p.selected_row >= t.num_rows)
            p.selected_row = -1;
        change |= CH_CELLS | CH_LAYOUT;
    }
    // Runs after the resize, so one call can add rows and fill them. The arguments are taken in
    // the order given.
    for (Cardinal i = 0; i < *nargs; i++)
        change |= apply_context_arg(w, args[i]);
    // The context field itself always reads back as the current context.
    t.context_arg = &t.context;
    if (t.visible_rows != o.visible_rows || t.visible_columns != o.visible_columns ||
        t.display_horiz_sb != o.display_horiz_sb || t.display_vert_sb != o.display_vert_sb)
        change |= CH_CELLS | CH_LAYOUT;
    // These change only which cells are highlighted, so no sizes are worked out.
    if (t.mode != o.mode || t.selection_policy != o.selection_policy)
        change |= CH_CELLS;
    if (((XmManagerWidget)w)->manager.foreground != ((XmManagerWidget)old)->manager.foreground ||
        w->core.background_pixel != old->core.background_pixel) {
        // New colours: the GCs are made again at the next paint.
        if (t.gc)
            XFreeGC(XtDisplay(w), t.gc);
        if (p.inverse_gc)
            XFreeGC(XtDisplay(w), p.inverse_gc);
        t.gc = nullptr;
        p.inverse_gc = nullptr;
        change |= CH_CELLS;
    }
    // True only for the call that turns repainting on again, not for later calls with it on.
    bool resumed = o.repaint == XRTTBL_REPAINT_OFF && t.repaint != XRTTBL_REPAINT_OFF;
    // The debt is kept in the model, so any number of settings made meanwhile cost one layout. The
    // sizes may be out of date until then.
    if ((change & CH_LAYOUT) && t.repaint == XRTTBL_REPAINT_OFF) {
        // Settings made while repainting is off bring the scroll bars in
        // line once, when it resumes.
        p.layout_owed = true;
        change &= ~CH_LAYOUT;
    } else if (resumed && p.layout_owed) {
        change |= CH_LAYOUT;
    }
    if (change & CH_LAYOUT) {
        p.layout_owed = false;
        place_scrollbars(w);
        if (sizes_itself(w)) {
            // Xt asks the parent for the new size when set_values returns.
            Dimension pw, ph;
            preferred(w, &pw, &ph);
            w->core.width = pw;
            w->core.height = ph;
        }
    }
    // Repainting: 2 suspends; any other value resumes, and coming from 2
    // paints once (with what changed meanwhile).
    if (change != CH_NONE)
        request_redraw(w);
    if (resumed)
        request_redraw(w);
    // False tells Xt not to expose the window, as request_redraw has already asked for what is
    // needed.
    return False;
}

void GetValuesHook(Widget w, ArgList args, Cardinal *nargs)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    int r = t.context.row, c = t.context.column;
    // Values and pixel widths of a context that spans cells read its first cell.
    int rr = r == XRTTBL_ALL ? 0 : r, cc = c == XRTTBL_ALL ? 0 : c;
    for (Cardinal i = 0; i < *nargs; i++) {
        const char *n = args[i].name;
        // For a get call the argument's value is the address to write the answer to, so each
        // branch casts it to the resource's own type.
        XtPointer dst = (XtPointer)args[i].value;
        if (!dst || !n)
            continue;
        auto get = [&](xrtk::TblAttr a) { return xrtk::tm_get(m, a, r, c, k_default[a]); };
        if (strcmp(n, XmNxrtTblContext) == 0)
            *(XrtTblContext **)dst = &t.context;
        else if (strcmp(n, XmNxrtTblCellValueContext) == 0) {
            // Gives out a pointer into the model, not a copy: the caller must not free it, and it
            // holds only until the cell changes.
            const auto *v = xrtk::tm_value(m, rr, cc);
            *(String *)dst = v && *v ? (String)(*v)->c_str() : nullptr;
        } else if (strcmp(n, XmNxrtTblAlignmentContext) == 0)
            *(int *)dst = (int)get(xrtk::TA_ALIGNMENT);
        else if (strcmp(n, XmNxrtTblBorderTypeContext) == 0)
            *(int *)dst = (int)get(xrtk::TA_BORDER_TYPE);
        else if (strcmp(n, XmNxrtTblCharWidthContext) == 0)
            *(int *)dst = (int)get(xrtk::TA_CHAR_WIDTH);
        else if (strcmp(n, XmNxrtTblPixelHeightContext) == 0)
            *(int *)dst = (int)get(xrtk::TA_PIXEL_HEIGHT);
        else if (strcmp(n, XmNxrtTblPixelWidthContext) == 0) {
            // When no pixel width was set, the width worked out from the other settings is given.
            // Special values such as XRTTBL_VARIABLE are returned as they are.
            long v = get(xrtk::TA_PIXEL_WIDTH);
            *(int *)dst = v == k_unset ? column_width(w, cc) : (int)v;
        } else if (strcmp(n, XmNxrtTblEditableContext) == 0)
            *(Boolean *)dst = get(xrtk::TA_EDITABLE) ? True : False;
        else if (strcmp(n, XmNxrtTblTraversableContext) == 0)
            *(Boolean *)dst = get(xrtk::TA_TRAVERSABLE) ? True : False;
        else if (strcmp(n, XmNxrtTblFontListContext) == 0) {
            // The caller gets the table's own list and must not free it. Without a setting this is
            // the list for all cells.
            XmFontList f = (XmFontList)(intptr_t)get(xrtk::TA_FONT_LIST);
            *(XmFontList *)dst = f ? f : pm(w).table_list;
        }
    }
}

void Redisplay(Widget w, XEvent *, Region)
{
    // Cleared before painting, so a change made from now on asks for a new exposure. The whole
    // table is painted, whatever region was exposed.
    pm(w).redraw_asked = false;
    paint(w);
}

void Resize(Widget w)
{
    // The bars and the last top row depend on the size, so they are settled before the redraw is
    // asked for.
    place_scrollbars(w);
    request_redraw(w);
}

void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs)
{
    (*xmManagerWidgetClass->core_class.realize)(w, mask, attrs);
    // The superclass has just created the window, so the bars, held back by the realized test
    // until now, can be placed and managed.
    place_scrollbars(w);
}

XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *, XtWidgetGeometry *reply)
{
    Dimension pw, ph;
    preferred(w, &pw, &ph);
    reply->request_mode = CWWidth | CWHeight;
    reply->width = pw;
    reply->height = ph;
    return XtGeometryAlmost;
}

XtGeometryResult GeometryManager(Widget, XtWidgetGeometry *, XtWidgetGeometry *)
{
    return XtGeometryNo;   // the table places its scroll bars itself
}

void ChangeManaged(Widget w)
{
    XmeNavigChangeManaged(w);
}

// The cell under a pixel: row -1 for the label row, false outside cells.
bool cell_at(Widget w, int px, int py, int *row, int *column)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    Area a = area_of(w);
    if (px < a.x0 || px >= a.x1 || py >= a.y1)
        return false;
    // Walks columns and rows from the first in view, just as paint does, so a click hits what is
    // drawn there. Hidden ones have size 0 and can't match.
    int x = a.x0, c = -1;
    for (int i = t.left_column; i < m.columns && x < a.x1; i++) {
        int cw = column_width(w, i);
        if (px >= x && px < x + cw) {
            c = i;
            break;
        }
        x += cw;
    }
    if (c < 0)
        return false;
    // Without labels the height is 0 and this range is empty, so row -1 is never reported.
    if (py >= a.y0 - label_height(w) && py < a.y0) {
        *row = XRTTBL_LABEL;
        *column = c;
        return true;
    }
    int y = a.y0;
    for (int r = t.top_row; r < m.rows && y < a.y1; r++) {
        int rh = row_height(w, r);
        if (py >= y && py < y + rh) {
            *row = r;
            *column = c;
            return true;
        }
        y += rh;
    }
    return false;
}

// Button 1 released over a cell: its row (or cell) is highlighted and the
// select callback told; the label row gives row -1.
void SelectAction(Widget w, XEvent *ev, String *, Cardinal *)
{
    // Other event types have no button coordinates. The test is needed because an application may
    // bind this action to any event.
    if (!ev || (ev->type != ButtonPress && ev->type != ButtonRelease))
        return;
    int r, c;
    if (!cell_at(w, ev->xbutton.x, ev->xbutton.y, &r, &c))
        return;
    XrtTablePart &t = tp(w);
    // A click on a label selects nothing, but the callback below still runs for it, as it does
    // when the policy is to select nothing.
    if (r >= 0 && t.selection_policy != XRTTBL_SELECT_NONE) {
        pm(w).selected_row = r;
        pm(w).selected_column = c;
        request_redraw(w);
    }
    XrtTblSelectCallbackStruct cb{XRTTBL_REASON_SELECT, ev, r, c};
    XtCallCallbackList(w, t.select_callback, &cb);
}

XtActionsRec actions[] = {{(String) "XrtTblSelect", SelectAction}};

// The action name must match the one registered in actions above.
char translations[] = "<Btn1Up>:\tXrtTblSelect()";

} // namespace

extern "C" {

// A subclass of Motif's manager, as the table holds its two scroll bars as children. The
// initialisers go by position, so an entry can't be moved or left out.
XrtTableClassRec xrtTableClassRec = {
    {
        /* superclass */ (WidgetClass)&xmManagerClassRec,
        /* class_name */ (String) "XrtTable",
        /* widget_size */ sizeof(XrtTableRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ Realize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ GetValuesHook,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ translations,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ GeometryManager,
        /* change_managed */ ChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ sizeof(XmManagerConstraintRec),
        /* initialize */ nullptr,
        /* destroy */ nullptr,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* translations */ XtInheritTranslations,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* syn_constraint_resources */ nullptr,
        /* num_syn_constraint_resources */ 0,
        /* parent_process */ XmInheritParentProcess,
        /* extension */ nullptr,
    },
    {/* extension */ nullptr},
};

WidgetClass xtXrtTableWidgetClass = (WidgetClass)&xrtTableClassRec;

Boolean XrtTblAddRows(Widget table, int position, int num_rows, String *values, int num_values)
{
    if (!table || !XrtIsTable(table))
        return False;
    XrtTblModel &p = pm(table);
    // Without values the count is passed as 0, so it can't lead to reading through a null pointer.
    if (!xrtk::tm_add_rows(p.m, position, num_rows, values, values ? num_values : 0))
        return False;
    // Adding no rows succeeds without a layout or a redraw.
    if (num_rows == 0)
        return True;
    XrtTablePart &t = tp(table);
    // Keeps the resource in step with the model; a later SetValues would otherwise see a
    // difference and cut the new rows off.
    t.num_rows = p.m.rows;
    // The highlight stays with its contents: with row 5 selected, 2 rows added at 3 move it to 7.
    // Rows added below leave it alone.
    if (p.selected_row >= position)
        p.selected_row += num_rows;
    // The widest texts of the columns grow with the new rows.
    for (int r = position; r < position + num_rows; r++)
        for (int c = 0; c < p.m.columns && c < (int)p.widest.size(); c++)
            if (p.widest[c] >= 0 && p.m.cells[r][c])
                note_value(table, r, c, nullptr);
    relayout(table);
    return True;
}

Boolean XrtTblDeleteRows(Widget table, int position, int num_rows)
{
    if (!table || !XrtIsTable(table))
        return False;
    XrtTblModel &p = pm(table);
    if (!xrtk::tm_delete_rows(p.m, position, num_rows))
        return False;
    if (num_rows == 0)
        return True;
    XrtTablePart &t = tp(table);
    t.num_rows = p.m.rows;
    // With 2 rows deleted at 3, a selected row 7 becomes 5, while a selected row 3 or 4 is gone
    // and the selection is cleared.
    if (p.selected_row >= position + num_rows)
        p.selected_row -= num_rows;
    else if (p.selected_row >= position)
        p.selected_row = -1;
    // The deleted rows may have held a widest text, and only a new walk can tell.
    forget_widths(table);
    relayout(table);
    return True;
}

// Scrolls as little as needed to bring the cell into view. XRTTBL_ALL for the row or column leaves
// that direction as it is.
Boolean XrtTblMakeCellVisible(Widget table, int row, int column)
{
    if (!table || !XrtIsTable(table))
        return False;
    XrtTablePart &t = tp(table);
    xrtk::TableModel &m = model(table);
    if ((row != XRTTBL_ALL && (row < 0 || row >= m.rows)) ||
        (column != XRTTBL_ALL && (column < 0 || column >= m.columns)))
        return False;
    Area a = area_of(table);
    int top = t.top_row, left = t.left_column;
    if (row != XRTTBL_ALL) {
        if (row < top)
            top = row;
        else {
            // The smallest top row that shows the row whole.
            int avail = a.y1 - a.y0, h = 0, first = row + 1;
            // Counts back from the wanted row. With rows of 20, an area of 50 and the top at 0,
            // row 6 takes rows 6 and 5, and row 4 would make 60, so the top becomes 5. A row
            // already in view whole takes the loop back to the present top, and nothing moves.
            while (first > top) {
                int rh = row_height(table, first - 1);
                // The second test takes the wanted row even when it is higher than the area.
                if (h + rh > avail && first <= row)
                    break;
                h += rh;
                first--;
            }
            top = std::max(top, first);
        }
    }
    if (column != XRTTBL_ALL) {
        if (column < left)
            left = column;
        else {
            // The same walk for columns, with widths in place of heights.
            int avail = a.x1 - a.x0, sum = 0, first = column + 1;
            while (first > left) {
                int cw = column_width(table, first - 1);
                if (sum + cw > avail && first <= column)
                    break;
                sum += cw;
                first--;
            }
            left = std::max(left, first);
        }
    }
    if (top == t.top_row && left == t.left_column)
        return True;
    t.top_row = top;
    t.left_column = left;
    // Clamps the new position to the scrolling range and moves the sliders to it.
    place_scrollbars(table);
    request_redraw(table);
    return True;
}

String XrtTblGetCellValue(Widget table, int row, int column)
{
    if (!table || !XrtIsTable(table))
        return nullptr;
    // Null both when the model has no such cell and when the cell holds no value. The string
    // belongs to the table and holds until the cell changes.
    const auto *v = xrtk::tm_value(model(table), row, column);
    return v && *v ? (String)(*v)->c_str() : nullptr;
}

// The rectangle of a cell in the table's window. A cell that is only partly in view gets its full
// size, uncut; one scrolled away or hidden gives False and leaves *rect alone.
Boolean XrtTblGetCellRect(Widget table, int row, int column, XRectangle *rect)
{
    if (!table || !XrtIsTable(table) || !rect)
        return False;
    XrtTablePart &t = tp(table);
    xrtk::TableModel &m = model(table);
    if (column < t.left_column || column >= m.columns || (row != XRTTBL_LABEL && (row < t.top_row || row >= m.rows)))
        return False;
    Area a = area_of(table);
    int x = a.x0;
    // Adds up from the first column in view, as paint does, so the rectangle matches the drawing.
    for (int c = t.left_column; c < column; c++)
        x += column_width(table, c);
    int cw = column_width(table, column);
    int y, rh;
    if (row == XRTTBL_LABEL) {
        if (m.labels.empty())
            return False;
        rh = label_height(table);
        y = a.y0 - rh;
    } else {
        y = a.y0;
        for (int r = t.top_row; r < row; r++)
            y += row_height(table, r);
        rh = row_height(table, row);
    }
    // A size of 0 means a hidden row or column, and a start at or past the edge means the cell
    // lies outside the area now shown.
    if (cw == 0 || rh == 0 || x >= a.x1 || y >= a.y1)
        return False;
    rect->x = (short)x;
    rect->y = (short)y;
    rect->width = (unsigned short)cw;
    rect->height = (unsigned short)rh;
    return True;
}

} // extern "C"
