// table.cpp: the table widget class (xtXrtTableWidgetClass): resources, the
// context resources applied in argument order, drawing of labels and cells,
// the two scroll bars, selection by button 1 and the row calls.
#include <Xrt/TableP.h>

#include "kit.h"
#include "table_model.h"

#include <Xm/DrawP.h>
#include <Xm/ScrollBar.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

struct XrtTblModel {
    xrtk::TableModel m;
    int selected_row = -1, selected_column = -1;
    std::vector<XmFontList> fonts;   // copies of every font list set, freed at destroy
};

namespace {

#define OFF(field) XtOffsetOf(XrtTableRec, table.field)
#define INT_RES(name, cls, rep, field, def) \
    {(String)name, (String)cls, (String)rep, sizeof(int), OFF(field), (String)XtRImmediate, (XtPointer)(intptr_t)(def)}
#define BOOL_RES(name, cls, field, def) \
    {(String)name, (String)cls, (String)XtRBoolean, sizeof(Boolean), OFF(field), (String)XtRImmediate, (XtPointer)(def)}

// Scratch defaults of the context resources: values no caller gives.
const int k_unset = INT_MIN;
const Boolean k_unset_bool = 2;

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
const xrtk::EnumName k_align[] = {{"top_begin", 0},    {"top_center", 1},    {"top_end", 2},
                                  {"middle_begin", 3}, {"middle_center", 4}, {"middle_end", 5},
                                  {"bottom_begin", 6}, {"bottom_center", 7}, {"bottom_end", 8}};

XrtTablePart &tp(Widget w)
{
    return ((XrtTableWidget)w)->table;
}

xrtk::TableModel &model(Widget w)
{
    return tp(w).model->m;
}

int line_h(Widget w)
{
    XFontStruct *f = tp(w).font;
    return f ? f->ascent + f->descent : 13;
}

int text_w(Widget w, const std::string &s)
{
    XFontStruct *f = tp(w).font;
    return f ? XTextWidth(f, s.c_str(), (int)s.size()) : 6 * (int)s.size();
}

// The pixel width of a column; 0 when hidden.
int column_width(Widget w, int c)
{
    xrtk::TableModel &m = model(w);
    long pw = xrtk::tm_get(m, xrtk::TA_PIXEL_WIDTH, 0, c, k_unset);
    if (pw == XRTTBL_HIDDEN)
        return 0;
    if (pw == XRTTBL_VARIABLE) {
        int widest = c < (int)m.labels.size() ? text_w(w, m.labels[c]) : 0;
        for (int r = 0; r < m.rows; r++)
            if (const auto *v = xrtk::tm_value(m, r, c); v && *v)
                widest = std::max(widest, text_w(w, **v));
        return widest + 8;
    }
    if (pw != k_unset && pw > 0)
        return (int)pw;
    long cw = xrtk::tm_get(m, xrtk::TA_CHAR_WIDTH, 0, c, k_default[xrtk::TA_CHAR_WIDTH]);
    XFontStruct *f = tp(w).font;
    int char_px = f ? std::max(1, (int)XTextWidth(f, "0", 1)) : 6;
    return (int)std::max(1L, cw) * char_px + 8;
}

int row_height(Widget w, int r)
{
    long ph = xrtk::tm_get(model(w), xrtk::TA_PIXEL_HEIGHT, r, 0, XRTTBL_VARIABLE);
    if (ph == XRTTBL_HIDDEN)
        return 0;
    if (ph == XRTTBL_VARIABLE || ph < 0)
        return line_h(w) + 6;
    return (int)ph;
}

int label_height(Widget w)
{
    return model(w).labels.empty() ? 0 : line_h(w) + 6;
}

int sb_size()
{
    return 15;
}

void preferred(Widget w, Dimension *pw, Dimension *ph)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    int cols = t.visible_columns > 0 ? std::min(t.visible_columns, m.columns) : m.columns;
    int rows = t.visible_rows > 0 ? std::min(t.visible_rows, m.rows) : std::min(m.rows, 10);
    int width = 0, height = label_height(w);
    for (int c = 0; c < cols; c++)
        width += column_width(w, c);
    for (int r = 0; r < rows; r++)
        height += row_height(w, r);
    if (t.visible_rows > 0 && rows < t.visible_rows)
        height += (t.visible_rows - rows) * (line_h(w) + 6);
    if (t.display_vert_sb == XRTTBL_DISPSB_ALWAYS || (t.display_vert_sb == XRTTBL_DISPSB_AS_NEEDED && m.rows > rows))
        width += sb_size();
    if (t.display_horiz_sb == XRTTBL_DISPSB_ALWAYS)
        height += sb_size();
    *pw = std::max(20, width + 4);
    *ph = std::max(20, height + 4);
}

void place_scrollbars(Widget w)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    int total_w = 0, total_h = 0;
    for (int c = 0; c < m.columns; c++)
        total_w += column_width(w, c);
    for (int r = 0; r < m.rows; r++)
        total_h += row_height(w, r);
    int W = w->core.width, H = w->core.height;
    bool vert = t.display_vert_sb == XRTTBL_DISPSB_ALWAYS ||
                (t.display_vert_sb == XRTTBL_DISPSB_AS_NEEDED && total_h + label_height(w) + 4 > H);
    bool horiz = t.display_horiz_sb == XRTTBL_DISPSB_ALWAYS ||
                 (t.display_horiz_sb == XRTTBL_DISPSB_AS_NEEDED && total_w + 4 + (vert ? sb_size() : 0) > W);
    int s = sb_size();
    if (vert) {
        XtConfigureWidget(t.vert_sb, W - s, 0, s, std::max(1, H - (horiz ? s : 0)), 0);
        int rows = std::max(1, m.rows);
        XtVaSetValues(t.vert_sb, XmNminimum, 0, XmNmaximum, rows, XmNsliderSize, 1, XmNvalue,
                      std::clamp(t.top_row, 0, rows - 1), nullptr);
        XtManageChild(t.vert_sb);
    } else {
        XtUnmanageChild(t.vert_sb);
    }
    if (horiz) {
        XtConfigureWidget(t.horiz_sb, 0, H - s, std::max(1, W - (vert ? s : 0)), s, 0);
        int cols = std::max(1, m.columns);
        XtVaSetValues(t.horiz_sb, XmNminimum, 0, XmNmaximum, cols, XmNsliderSize, 1, XmNvalue,
                      std::clamp(t.left_column, 0, cols - 1), nullptr);
        XtManageChild(t.horiz_sb);
    } else {
        XtUnmanageChild(t.horiz_sb);
    }
}

void request_redraw(Widget w)
{
    if (XtIsRealized(w) && tp(w).repaint != XRTTBL_REPAINT_OFF)
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
}

// Applies one argument of a context resource at the current context.
bool apply_context_arg(Widget w, const Arg &a)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    const char *n = a.name;
    int r = t.context.row, c = t.context.column;
    if (strcmp(n, XmNxrtTblContext) == 0) {
        const XrtTblContext *ctx = (const XrtTblContext *)a.value;
        t.context = ctx ? *ctx : XrtTblContext{XRTTBL_ALL, XRTTBL_ALL};
        return true;
    }
    if (strcmp(n, XmNxrtTblCellValueContext) == 0) {
        xrtk::tm_set_value(m, r, c, (const char *)a.value);
        return true;
    }
    struct {
        const char *name;
        xrtk::TblAttr attr;
        bool boolean;
    } table[] = {{XmNxrtTblAlignmentContext, xrtk::TA_ALIGNMENT, false},
                 {XmNxrtTblBorderTypeContext, xrtk::TA_BORDER_TYPE, false},
                 {XmNxrtTblCharWidthContext, xrtk::TA_CHAR_WIDTH, false},
                 {XmNxrtTblEditableContext, xrtk::TA_EDITABLE, true},
                 {XmNxrtTblPixelHeightContext, xrtk::TA_PIXEL_HEIGHT, false},
                 {XmNxrtTblPixelWidthContext, xrtk::TA_PIXEL_WIDTH, false},
                 {XmNxrtTblTraversableContext, xrtk::TA_TRAVERSABLE, true}};
    for (const auto &e : table)
        if (strcmp(n, e.name) == 0) {
            long v = e.boolean ? ((Boolean)a.value != False) : (long)(int)a.value;
            xrtk::tm_set(m, e.attr, r, c, v);
            return true;
        }
    if (strcmp(n, XmNxrtTblFontListContext) == 0) {
        XmFontList f = (XmFontList)a.value;
        if (f) {
            f = XmFontListCopy(f);
            t.model->fonts.push_back(f);
        }
        xrtk::tm_set(m, xrtk::TA_FONT_LIST, r, c, (long)(intptr_t)f);
        if (r == XRTTBL_ALL && c == XRTTBL_ALL) {
            // The table's own font: the one of the list it got, or the
            // kit's default when it got none.
            if (t.own_font && t.font)
                XFreeFont(XtDisplay(w), t.font);
            bool own;
            t.font = xrtk::font_of(XtDisplay(w), f, &own);
            t.own_font = own;
            if (t.gc && t.font)
                XSetFont(XtDisplay(w), t.gc, t.font->fid);
        }
        return true;
    }
    return false;
}

void set_labels(Widget w)
{
    xrtk::TableModel &m = model(w);
    m.labels.clear();
    for (int i = 0; tp(w).column_labels && tp(w).column_labels[i]; i++)
        m.labels.push_back(tp(w).column_labels[i]);
}

void scrolled(Widget sb, XtPointer client, XtPointer call)
{
    Widget w = (Widget)client;
    XmScrollBarCallbackStruct *cbs = (XmScrollBarCallbackStruct *)call;
    if (sb == tp(w).vert_sb)
        tp(w).top_row = cbs->value;
    else
        tp(w).left_column = cbs->value;
    request_redraw(w);
}

void ClassInitialize()
{
    xrtk::register_enum(XmRXrtTblMode, k_mode, 2);
    xrtk::register_enum(XmRXrtTblSelectPolicy, k_policy, 4);
    xrtk::register_enum(XmRXrtTblDispSb, k_dispsb, 3);
    xrtk::register_enum(XmRXrtTblBorder, k_border, 6);
    xrtk::register_enum(XmRXrtTblAlignment, k_align, 9);
}

void Initialize(Widget, Widget w, ArgList args, Cardinal *nargs)
{
    XrtTablePart &t = tp(w);
    t.model = new XrtTblModel;
    t.context = {XRTTBL_ALL, XRTTBL_ALL};
    t.column_labels = xrtk::copy_string_list(t.column_labels);
    t.num_rows = std::max(0, t.num_rows);
    t.num_columns = std::max(0, t.num_columns);
    xrtk::tm_resize(model(w), t.num_rows, t.num_columns);
    set_labels(w);
    t.top_row = t.left_column = 0;
    t.gc = nullptr;
    t.redraw_pending = False;
    bool own;
    t.font = xrtk::font_of(XtDisplay(w), nullptr, &own);
    t.own_font = own;
    // Context resources from the resource database apply to all cells;
    // those in the argument list are applied in order after them.
    Arg fromdb[] = {{(String)XmNxrtTblAlignmentContext, (XtArgVal)t.ctx_alignment},
                    {(String)XmNxrtTblBorderTypeContext, (XtArgVal)t.ctx_border_type},
                    {(String)XmNxrtTblCharWidthContext, (XtArgVal)t.ctx_char_width},
                    {(String)XmNxrtTblPixelHeightContext, (XtArgVal)t.ctx_pixel_height},
                    {(String)XmNxrtTblPixelWidthContext, (XtArgVal)t.ctx_pixel_width}};
    for (const Arg &a : fromdb)
        if ((int)a.value != k_unset && !xrtk::args_have(args, *nargs, a.name))
            apply_context_arg(w, a);
    if (t.ctx_editable != k_unset_bool && !xrtk::args_have(args, *nargs, XmNxrtTblEditableContext))
        apply_context_arg(w, Arg{(String)XmNxrtTblEditableContext, (XtArgVal)t.ctx_editable});
    if (t.ctx_traversable != k_unset_bool && !xrtk::args_have(args, *nargs, XmNxrtTblTraversableContext))
        apply_context_arg(w, Arg{(String)XmNxrtTblTraversableContext, (XtArgVal)t.ctx_traversable});
    if (t.ctx_font_list && !xrtk::args_have(args, *nargs, XmNxrtTblFontListContext))
        apply_context_arg(w, Arg{(String)XmNxrtTblFontListContext, (XtArgVal)t.ctx_font_list});
    for (Cardinal i = 0; i < *nargs; i++)
        apply_context_arg(w, args[i]);
    t.horiz_sb = XtVaCreateWidget("horizScrollBar", xmScrollBarWidgetClass, w, XmNorientation, XmHORIZONTAL, nullptr);
    t.vert_sb = XtVaCreateWidget("vertScrollBar", xmScrollBarWidgetClass, w, XmNorientation, XmVERTICAL, nullptr);
    XtAddCallback(t.horiz_sb, XmNvalueChangedCallback, scrolled, (XtPointer)w);
    XtAddCallback(t.horiz_sb, XmNdragCallback, scrolled, (XtPointer)w);
    XtAddCallback(t.vert_sb, XmNvalueChangedCallback, scrolled, (XtPointer)w);
    XtAddCallback(t.vert_sb, XmNdragCallback, scrolled, (XtPointer)w);
    Dimension pw, ph;
    preferred(w, &pw, &ph);
    if (w->core.width == 0)
        w->core.width = pw;
    if (w->core.height == 0)
        w->core.height = ph;
}

void Destroy(Widget w)
{
    XrtTablePart &t = tp(w);
    xrtk::free_string_list(t.column_labels);
    for (XmFontList f : t.model->fonts)
        XmFontListFree(f);
    if (t.own_font && t.font)
        XFreeFont(XtDisplay(w), t.font);
    if (t.gc)
        XFreeGC(XtDisplay(w), t.gc);
    delete t.model;
    t.model = nullptr;
}

Boolean SetValues(Widget old, Widget, Widget w, ArgList args, Cardinal *nargs)
{
    XrtTablePart &o = tp(old), &t = tp(w);
    if (t.column_labels != o.column_labels) {
        t.column_labels = xrtk::copy_string_list(t.column_labels);
        xrtk::free_string_list(o.column_labels);
        set_labels(w);
    }
    t.num_rows = std::max(0, t.num_rows);
    t.num_columns = std::max(0, t.num_columns);
    if (t.num_rows != model(w).rows || t.num_columns != model(w).columns)
        xrtk::tm_resize(model(w), t.num_rows, t.num_columns);
    for (Cardinal i = 0; i < *nargs; i++)
        apply_context_arg(w, args[i]);
    // The context field itself always reads back as the current context.
    t.context_arg = &t.context;
    if (XtIsRealized(w))
        place_scrollbars(w);
    if (t.repaint == XRTTBL_REPAINT_OFF)
        return False;
    return True;
}

void GetValuesHook(Widget w, ArgList args, Cardinal *nargs)
{
    XrtTablePart &t = tp(w);
    xrtk::TableModel &m = model(w);
    int r = t.context.row, c = t.context.column;
    // A context that spans cells reads the first cell it covers.
    int rr = r == XRTTBL_ALL ? 0 : r, cc = c == XRTTBL_ALL ? 0 : c;
    for (Cardinal i = 0; i < *nargs; i++) {
        const char *n = args[i].name;
        XtPointer dst = (XtPointer)args[i].value;
        if (!dst)
            continue;
        auto get = [&](xrtk::TblAttr a) { return xrtk::tm_get(m, a, rr, cc, k_default[a]); };
        if (strcmp(n, XmNxrtTblContext) == 0)
            *(XrtTblContext **)dst = &t.context;
        else if (strcmp(n, XmNxrtTblCellValueContext) == 0) {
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
            long v = get(xrtk::TA_PIXEL_WIDTH);
            *(int *)dst = v == k_unset ? column_width(w, cc) : (int)v;
        } else if (strcmp(n, XmNxrtTblEditableContext) == 0)
            *(Boolean *)dst = get(xrtk::TA_EDITABLE) ? True : False;
        else if (strcmp(n, XmNxrtTblTraversableContext) == 0)
            *(Boolean *)dst = get(xrtk::TA_TRAVERSABLE) ? True : False;
        else if (strcmp(n, XmNxrtTblFontListContext) == 0)
            *(XmFontList *)dst = (XmFontList)(intptr_t)get(xrtk::TA_FONT_LIST);
    }
}

void draw_cell_text(Widget w, GC gc, int x, int y, int cw, int rh, const std::string &s, int align)
{
    XFontStruct *f = tp(w).font;
    if (!f)
        return;
    int tw = text_w(w, s);
    int h = align % 3, v = align / 3;
    int tx = h == 0 ? x + 4 : h == 1 ? x + (cw - tw) / 2 : x + cw - 4 - tw;
    int ty = v == 0 ? y + 3 + f->ascent : v == 1 ? y + (rh + f->ascent - f->descent) / 2 : y + rh - 3 - f->descent;
    XDrawString(XtDisplay(w), XtWindow(w), gc, tx, ty, s.c_str(), (int)s.size());
}

void Redisplay(Widget w, XEvent *, Region)
{
    XrtTablePart &t = tp(w);
    if (!XtIsRealized(w) || t.repaint == XRTTBL_REPAINT_OFF)
        return;
    Display *d = XtDisplay(w);
    XmManagerWidget mw = (XmManagerWidget)w;
    if (!t.gc) {
        XGCValues v;
        v.foreground = mw->manager.foreground;
        v.graphics_exposures = False;
        t.gc = XCreateGC(d, XtWindow(w), GCForeground | GCGraphicsExposures, &v);
        if (t.font)
            XSetFont(d, t.gc, t.font->fid);
    }
    xrtk::TableModel &m = model(w);
    int W = w->core.width - (XtIsManaged(t.vert_sb) ? sb_size() : 0);
    int H = w->core.height - (XtIsManaged(t.horiz_sb) ? sb_size() : 0);
    XSetForeground(d, t.gc, mw->manager.foreground);
    int y = 2;
    if (!m.labels.empty()) {
        int x = 2, lh = label_height(w);
        for (int c = t.left_column; c < m.columns && x < W; c++) {
            int cw = column_width(w, c);
            if (cw == 0)
                continue;
            XmeDrawShadows(d, XtWindow(w), mw->manager.top_shadow_GC, mw->manager.bottom_shadow_GC, x, y, cw, lh, 1,
                           XmSHADOW_OUT);
            if (c < (int)m.labels.size())
                draw_cell_text(w, t.gc, x, y, cw, lh, m.labels[c], XRTTBL_ALIGN_MIDDLE_CENTER);
            x += cw;
        }
        y += lh;
    }
    for (int r = t.top_row; r < m.rows && y < H; r++) {
        int rh = row_height(w, r);
        if (rh == 0)
            continue;
        int x = 2;
        bool selected = t.model->selected_row == r;
        for (int c = t.left_column; c < m.columns && x < W; c++) {
            int cw = column_width(w, c);
            if (cw == 0)
                continue;
            if (selected && (t.mode == XRTTBL_MODE_LIST || t.model->selected_column == c)) {
                XFillRectangle(d, XtWindow(w), t.gc, x, y, cw, rh);
                XSetForeground(d, t.gc, w->core.background_pixel);
            }
            long border = xrtk::tm_get(m, xrtk::TA_BORDER_TYPE, r, c, k_default[xrtk::TA_BORDER_TYPE]);
            unsigned char type = XmSHADOW_ETCHED_IN;
            if (border == XRTTBL_BORDER_IN)
                type = XmSHADOW_IN;
            else if (border == XRTTBL_BORDER_OUT)
                type = XmSHADOW_OUT;
            else if (border == XRTTBL_BORDER_ETCHED_OUT)
                type = XmSHADOW_ETCHED_OUT;
            if (border != XRTTBL_BORDER_NONE && border != XRTTBL_BORDER_PLAIN)
                XmeDrawShadows(d, XtWindow(w), mw->manager.top_shadow_GC, mw->manager.bottom_shadow_GC, x, y, cw,
                               rh, 1, type);
            else if (border == XRTTBL_BORDER_PLAIN)
                XDrawRectangle(d, XtWindow(w), t.gc, x, y, cw - 1, rh - 1);
            if (const auto *v = xrtk::tm_value(m, r, c); v && *v)
                draw_cell_text(w, t.gc, x, y, cw, rh, **v,
                               (int)xrtk::tm_get(m, xrtk::TA_ALIGNMENT, r, c, k_default[xrtk::TA_ALIGNMENT]));
            XSetForeground(d, t.gc, mw->manager.foreground);
            x += cw;
        }
        y += rh;
    }
}

void Resize(Widget w)
{
    if (XtIsRealized(w))
        place_scrollbars(w);
}

void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs)
{
    (*xmManagerWidgetClass->core_class.realize)(w, mask, attrs);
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
    int x = 2, c = -1;
    for (int i = t.left_column; i < m.columns; i++) {
        int cw = column_width(w, i);
        if (px >= x && px < x + cw) {
            c = i;
            break;
        }
        x += cw;
    }
    if (c < 0)
        return false;
    int y = 2 + label_height(w);
    if (py >= 2 && py < y) {
        *row = XRTTBL_LABEL;
        *column = c;
        return true;
    }
    for (int r = t.top_row; r < m.rows; r++) {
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

void SelectAction(Widget w, XEvent *ev, String *, Cardinal *)
{
    if (!ev || (ev->type != ButtonPress && ev->type != ButtonRelease))
        return;
    int r, c;
    if (!cell_at(w, ev->xbutton.x, ev->xbutton.y, &r, &c))
        return;
    XrtTablePart &t = tp(w);
    if (r >= 0 && t.selection_policy != XRTTBL_SELECT_NONE) {
        t.model->selected_row = r;
        t.model->selected_column = c;
        request_redraw(w);
    }
    XrtTblSelectCallbackStruct cb{XRTTBL_REASON_SELECT, ev, r, c};
    XtCallCallbackList(w, t.select_callback, &cb);
}

XtActionsRec actions[] = {{(String) "XrtTblSelect", SelectAction}};

// Button 1 chooses a cell: the table's own selection, which its select
// callback reports.
char translations[] = "<Btn1Down>:\tXrtTblSelect()";

} // namespace

extern "C" {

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
    if (!xrtk::tm_add_rows(model(table), position, num_rows, values, values ? num_values : 0))
        return False;
    tp(table).num_rows = model(table).rows;
    if (XtIsRealized(table))
        place_scrollbars(table);
    request_redraw(table);
    return True;
}

Boolean XrtTblDeleteRows(Widget table, int position, int num_rows)
{
    if (!table || !XrtIsTable(table))
        return False;
    if (!xrtk::tm_delete_rows(model(table), position, num_rows))
        return False;
    XrtTablePart &t = tp(table);
    t.num_rows = model(table).rows;
    if (t.model->selected_row >= t.num_rows)
        t.model->selected_row = -1;
    t.top_row = std::clamp(t.top_row, 0, std::max(0, t.num_rows - 1));
    if (XtIsRealized(table))
        place_scrollbars(table);
    request_redraw(table);
    return True;
}

Boolean XrtTblMakeCellVisible(Widget table, int row, int column)
{
    if (!table || !XrtIsTable(table))
        return False;
    XrtTablePart &t = tp(table);
    xrtk::TableModel &m = model(table);
    if ((row != XRTTBL_ALL && (row < 0 || row >= m.rows)) ||
        (column != XRTTBL_ALL && (column < 0 || column >= m.columns)))
        return False;
    if (row != XRTTBL_ALL) {
        int avail = (int)table->core.height - label_height(table) - 4 - (XtIsManaged(t.horiz_sb) ? sb_size() : 0);
        if (row < t.top_row)
            t.top_row = row;
        else {
            // Scroll down until the row's bottom fits.
            for (;;) {
                int h = 0;
                for (int r = t.top_row; r <= row; r++)
                    h += row_height(table, r);
                if (h <= avail || t.top_row >= row)
                    break;
                t.top_row++;
            }
        }
    }
    if (column != XRTTBL_ALL) {
        int avail = (int)table->core.width - 4 - (XtIsManaged(t.vert_sb) ? sb_size() : 0);
        if (column < t.left_column)
            t.left_column = column;
        else
            for (;;) {
                int wsum = 0;
                for (int c = t.left_column; c <= column; c++)
                    wsum += column_width(table, c);
                if (wsum <= avail || t.left_column >= column)
                    break;
                t.left_column++;
            }
    }
    if (XtIsRealized(table))
        place_scrollbars(table);
    request_redraw(table);
    return True;
}

String XrtTblGetCellValue(Widget table, int row, int column)
{
    if (!table || !XrtIsTable(table))
        return nullptr;
    const auto *v = xrtk::tm_value(model(table), row, column);
    return v && *v ? (String)(*v)->c_str() : nullptr;
}

} // extern "C"
