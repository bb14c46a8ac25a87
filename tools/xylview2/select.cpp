// select.cpp: the current event and the selection set (see select.h).
#include "select.h"
#include "xylu_api.h"

#include <Xrt/Graph.h>
#include <Xrt/Table.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "axis.h"
#include "cellfmt.h"
#include "cursor.h"
#include "etable.h"
#include "probepoint.h"
#include "probes.h"
#include "pan.h"
#include "scale.h"
#include "scroll.h"
#include "zoom.h"
#include "xylview_globals.h"

// Makes a timeline event current and keeps the event table's rows, the selection set and the
// graph's markers in step. A pick or an event pointer becomes a (set, point) pair, from which
// select_event_by_setpt builds the cell texts, appends the row, records the event and marks it,
// scrolling the view if needed. The state lives in shared G_ globals and one reused group of cell
// buffers. select_init_selectionset has to run before events are chosen: without a set nothing is
// recorded, and each new row would be placed at 0.
#define SELECT_STR2(x) #x
// The second level lets the preprocessor replace __LINE__ with its number before # makes it a
// string; with one level the text would be the word __LINE__ itself.
#define SELECT_STR(x) SELECT_STR2(x)
#define SELECT_PP(name, keys) \
    "name " name ";slots ;keys " keys ";file select.cpp;line " SELECT_STR(__LINE__)

XYL_PROBEPOINT(pp_mark_current_set_scroll, SELECT_PP("mark_current_set_scroll", "xylview,select"), "");
XYL_PROBEPOINT(pp_update_markers, SELECT_PP("update_markers", "xylview,select"), "");
XYL_PROBEPOINT(pp_pan_panner_update, SELECT_PP("pan_panner_update", "xylview,select"), "");
XYL_PROBEPOINT(pp_zoom_update_zoom, SELECT_PP("zoom_update_zoom", "xylview,select"), "");
XYL_PROBEPOINT(pp_zoom_update_zoom_end, SELECT_PP("zoom_update_zoom_end", "xylview,select"), "");
XYL_PROBEPOINT(pp_gettabledata, SELECT_PP("gettabledata", "xylview,table"), "");
// Written out in full because it carries a slot, index, while SELECT_PP leaves the slots empty.
XYL_PROBEPOINT(pp_gettableslot,
               "name gettableslot;slots index;keys xylview,table;file select.cpp;line " SELECT_STR(__LINE__),
               XYL_PP_INT);
XYL_PROBEPOINT(pp_show_cols_start, SELECT_PP("show_cols_start", "xylview,table"), "");
XYL_PROBEPOINT(pp_show_cols_end, SELECT_PP("show_cols_end", "xylview,table"), "");
XYL_PROBEPOINT(pp_add_rows_start, SELECT_PP("add_rows_start", "xylview,table"), "");
XYL_PROBEPOINT(pp_select_mark_current_event, SELECT_PP("select_mark_current_event", "xylview,table"), "");
XYL_PROBEPOINT(pp_etable_resume_updates, SELECT_PP("etable_resume_updates", "xylview,table"), "");
XYL_PROBEPOINT(pp_make_visible_start, SELECT_PP("make_visible_start", "xylview,table"), "");
XYL_PROBEPOINT(pp_make_visible_end, SELECT_PP("make_visible_end", "xylview,table"), "");

namespace {

constexpr int SSET_STEP = 10;

// The cell texts of the row being built: 7 fixed buffers, then one per data
// field; kept between rows and grown for a trace with more fields.
char **event_data = nullptr;
// Only grows until select_free_event_data resets it; a trace with fewer fields keeps the larger
// count, so this can exceed the current number of fields.
int event_data_elmnt_count = 0;  // data-field buffers (after the 7 fixed)

// The style of the current-event markers: solid red lines of width 2, a red
// box of size 7.
XrtDataStyle markerstyle = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "red", 2, XRT_POINT_BOX, "red", 7, 0, nullptr};

bool s_table_callback_registered = false;

// Provides buffers for the fixed columns plus nfields, then empties them, so that a field the
// event lacks gives a blank cell and not the previous row's text.
bool s_event_data_ready(int nfields)
{
    if (!event_data) {
        event_data = (char **)calloc(ETABLE_FIXED_COLUMNS + nfields, sizeof(char *));
        if (!event_data)
            return false;
        event_data_elmnt_count = nfields;
        for (int i = 0; i < ETABLE_FIXED_COLUMNS + nfields; i++)
            if (!(event_data[i] = (char *)malloc(CELL_SIZE)))
                return false;
    } else if (nfields > event_data_elmnt_count) {
        char **grown =
            (char **)realloc(event_data, (ETABLE_FIXED_COLUMNS + nfields) * sizeof(char *));
        if (!grown)
            return false;
        event_data = grown;
        // realloc leaves the added pointers undefined. They are nulled before the count is raised,
        // so that select_free_event_data meets either a buffer or null if a malloc below fails.
        // Growing from 3 to 5 fields touches entries 10 and 11.
        for (int i = ETABLE_FIXED_COLUMNS + event_data_elmnt_count; i < ETABLE_FIXED_COLUMNS + nfields; i++)
            event_data[i] = nullptr;
        int old = event_data_elmnt_count;
        event_data_elmnt_count = nfields;
        for (int i = ETABLE_FIXED_COLUMNS + old; i < ETABLE_FIXED_COLUMNS + nfields; i++)
            if (!(event_data[i] = (char *)malloc(CELL_SIZE)))
                return false;
    }
    for (int i = 0; i < ETABLE_FIXED_COLUMNS + nfields; i++)
        event_data[i][0] = '\0';
    return true;
}

int s_nfields()
{
    return G_datafields ? G_datafields->count : 0;
}

// A data set on the timeline corresponds to one probe, so the probe index serves as the set
// number.
int s_get_event_set(const xylu_event *e)
{
    return xylu_event_probe_index(e);
}

// The user data-field cells of e, each formatted by kind; sets the field's
// shown flag where a value is found.
void s_fill_datafields(const xylu_event *e)
{
    for (int i = 0; i < s_nfields(); i++) {
        yv_datafield_t &f = G_datafields->items[i];
        // The event overload of operator[] finds the slot of the event's probe, giving -1 when
        // that probe lacks the field.
        int index = f[e];
        XYL_PP_FIRE(pp_gettableslot, XYL_PP_WORD((long)index));
        if (index < 0)
            continue;
        // The element's kind must match the event's own, or the value would be formatted as the
        // wrong kind; on a mismatch the cell stays blank.
        if (f.kind != xylu_event_data_kind_by_index(e, index))
            continue;
        xylu_data_value v;
        memset(&v, 0, sizeof v);
        xylu_event_data(e, index, nullptr, &v);
        cellfmt_format(f.kind, &v, event_data[ETABLE_FIXED_COLUMNS + i], CELL_SIZE);
        if (f.kind == 14)
            free(v.str);  // the library's copy: the cell holds its own
        f.shown = 1;
    }
}

} // namespace

// ---- Selection set ----------------------------------------------------------

xylview_selectionset_t *select_sset_new()
{
    auto *s = (xylview_selectionset_t *)calloc(1, sizeof(xylview_selectionset_t));
    if (!s)
        return nullptr;
    s->items = (xylu_event **)calloc(SSET_STEP, sizeof(xylu_event *));
    if (!s->items) {
        free(s);
        return nullptr;
    }
    s->capacity = SSET_STEP;
    return s;
}

// Frees the pointer array and the set, but not the events, which the set merely points to.
void select_sset_free(xylview_selectionset_t *set)
{
    if (!set)
        return;
    free(set->items);
    free(set);
}

void select_init_selectionset()
{
    select_sset_free(G_selected_events);
    G_selected_events = select_sset_new();
    Widget table = etable_widget();
    if (table && !s_table_callback_registered) {
        // The flag is set only once the table widget exists, so a call made before that leaves
        // registration to a later one.
        XtAddCallback(table, XmNxrtTblSelectCallback, s_cb_select_from_tbl, nullptr);
        s_table_callback_registered = true;
    }
}

int select_set_size()
{
    return G_selected_events ? G_selected_events->count : 0;
}

xylview_selectionset_t *select_sset_dup(const xylview_selectionset_t *set)
{
    if (!set)
        return nullptr;
    auto *d = (xylview_selectionset_t *)calloc(1, sizeof(xylview_selectionset_t));
    if (!d)
        return nullptr;
    // At least one slot, because calloc of zero elements may return null and would then look like
    // a lack of memory.
    int cap = set->count > 0 ? set->count : 1;
    d->items = (xylu_event **)calloc(cap, sizeof(xylu_event *));
    if (!d->items) {
        free(d);
        return nullptr;
    }
    if (set->count > 0)
        memcpy(d->items, set->items, set->count * sizeof(xylu_event *));
    d->count = set->count;
    d->capacity = cap;
    return d;
}

// Keeps the array and its capacity for the next selection.
void s_selectionset_clear()
{
    if (G_selected_events)
        G_selected_events->count = 0;
}

void s_selectionset_add(xylu_event *event)
{
    xylview_selectionset_t *s = G_selected_events;
    if (!s)
        return;
    if (s->count >= s->capacity) {
        // The result goes into a separate pointer, so a failed realloc leaves the old array and
        // its items in place.
        auto *grown = (xylu_event **)realloc(s->items, (s->capacity + SSET_STEP) * sizeof(xylu_event *));
        if (!grown)
            return;
        s->items = grown;
        s->capacity += SSET_STEP;
    }
    s->items[s->count++] = event;
}

xylu_event *s_selectionset_get(int i)
{
    if (!G_selected_events || i < 0 || i >= G_selected_events->count)
        return nullptr;
    return G_selected_events->items[i];
}

// ---- Current event and rows -------------------------------------------------

void select_event_by_evtptr(xylu_event *event)
{
    if (!event || !G_event_2_point)
        return;
    int point = G_event_2_point[xylu_event_index(event)];
    if (point < 0)
        return;
    select_event_by_setpt(s_get_event_set(event), point);
}

// The order of steps matters: the cell texts are built before the row is added, and the data
// fields are filled before the columns are shown, because filling sets the shown flags. An event
// that is already selected gets another row.
void select_event_by_setpt(int set, int point)
{
    if (!G_tfp || !G_set_point_2_event || set < 0 || point < 0)
        return;
    if (G_set_point_counter && point >= G_set_point_counter[set])
        return;
    xylu_event *e = xylu_event_by_index(G_tfp, G_set_point_2_event[set][point]);
    if (!e)
        return;
    cursor_wait();
    int nfields = s_nfields();
    if (!s_event_data_ready(nfields)) {
        cursor_reset();
        return;
    }
    G_cur_evt = e;
    // Taken before the event joins the set, so that row and item share a number: with 3 events
    // selected, the new row is 3 and so is the event's index in the set.
    int row = select_set_size();

    snprintf(event_data[0], CELL_SIZE, "%s", xylu_event_name(e) ? xylu_event_name(e) : "");
    snprintf(event_data[1], CELL_SIZE, "%f", xylu_event_time(e));
    snprintf(event_data[2], CELL_SIZE, "%d", (int)xylu_event_tid(e));
    snprintf(event_data[3], CELL_SIZE, "%d", (int)xylu_event_lwpid(e));
    snprintf(event_data[4], CELL_SIZE, "%d", (int)xylu_event_cpu(e));
    snprintf(event_data[5], CELL_SIZE, "%d", (int)xylu_event_pid(e));
    // Shown relative to G_start_vid, the same offset s_set_scrollbars applies for the y axis: with
    // a start of 100, vid 102 reads 2.
    snprintf(event_data[6], CELL_SIZE, "%d", (int)xylu_event_vid(e) - G_start_vid);

    XYL_PP_FIRE(pp_gettabledata);
    s_fill_datafields(e);

    XYL_PP_FIRE(pp_show_cols_start);
    // These suspensions nest, since s_generic_pick_event holds its own around this call; each
    // setting must go back to its matching resume.
    int setting = etable_suspend_updates();
    etable_show_userdata_cols();
    XYL_PP_FIRE(pp_show_cols_end);
    XYL_PP_FIRE(pp_add_rows_start);

    Widget table = etable_widget();
    if (table)
        XrtTblAddRows(table, row, 1, event_data, ETABLE_FIXED_COLUMNS + nfields);
    s_selectionset_add(e);

    XYL_PP_FIRE(pp_select_mark_current_event);
    s_mark_current_event();
    XYL_PP_FIRE(pp_etable_resume_updates);
    etable_resume_updates(setting);

    XYL_PP_FIRE(pp_make_visible_start);
    if (table)
        XrtTblMakeCellVisible(table, row, XRTTBL_ALL);
    XYL_PP_FIRE(pp_make_visible_end);
    cursor_reset();
}

// Rows and items have to go together, or row i would no longer show item i. G_cur_evt and the
// markers stay as they are.
void select_clear_selection()
{
    etable_clear();
    s_selectionset_clear();
}

void select_mark_current_event()
{
    cursor_wait();
    s_mark_current_event();
    cursor_reset();
}

// Works from G_cur_evt alone and adds no row. An event without a point can still scroll the view,
// but the markers stay where they were.
void s_mark_current_event()
{
    if (!G_cur_evt || !G_event_2_point)
        return;
    int set = s_get_event_set(G_cur_evt);
    int point = G_event_2_point[xylu_event_index(G_cur_evt)];
    XYL_PP_FIRE(pp_mark_current_set_scroll);
    int moved = s_set_scrollbars();
    XYL_PP_FIRE(pp_update_markers);
    if (point >= 0)
        select_update_all_markers(set, point);
    // The panner and zoom depend on the view windows, so they are refreshed only when one of them
    // moved.
    if (moved) {
        XYL_PP_FIRE(pp_pan_panner_update);
        pan_panner_update();
        XYL_PP_FIRE(pp_zoom_update_zoom);
        zoom_update_zoom();
        XYL_PP_FIRE(pp_zoom_update_zoom_end);
    }
}

int s_set_scrollbars()
{
    if (!G_cur_evt || !G_x_axis || !G_y_axis)
        return 0;
    // Both axes are adjusted before the results are combined; calling them inside the || would
    // skip the y axis whenever x moved.
    int xmoved = s_adjust_scrollbar(xylu_event_time(G_cur_evt), G_x_axis);
    int ymoved = s_adjust_scrollbar((double)(xylu_event_vid(G_cur_evt) - G_start_vid), G_y_axis);
    if (xmoved)
        scroll_update_scrollbar(G_x_axis);
    if (ymoved)
        scroll_update_scrollbar(G_y_axis);
    return xmoved || ymoved;
}

// Keeps the window's width and moves it only when value lies strictly outside. On an axis of 0 to
// 100 with a window of 20 to 40, value 60 gives 50 to 70; 95 would end at 105, so it is clipped to
// 80 to 100; 5 gives 0 to 20.
int s_adjust_scrollbar(double value, yv_axis_t *axis)
{
    if (!axis)
        return 0;
    double w = axis->view_max - axis->view_min;
    if (value > axis->view_max) {
        double end = value + w / 2;
        if (end > axis->max)
            end = axis->max;
        axis->view_max = end;
        // Computed from the clipped end, so that reaching the end of the axis does not narrow the
        // window.
        axis->view_min = end - w;
        return 1;
    }
    if (value < axis->view_min) {
        double start = value - w / 2;
        if (start < axis->min)
            start = axis->min;
        axis->view_min = start;
        axis->view_max = start + w;
        return 1;
    }
    return 0;
}

void select_init_marker(int show_y)
{
    if (!G_graph)
        return;
    XtVaSetValues(G_graph, XmNxrtXMarkerMethod, XRT_MARKER_METHOD_VALUE, XmNxrtXMarkerShow, True,
                  XmNxrtMarkerDataStyle, &markerstyle, nullptr);
    // Zero also turns the Y marker on; a negative show_y leaves its setting untouched.
    if (show_y >= 0)
        XtVaSetValues(G_graph, XmNxrtYMarkerShow, True, nullptr);
}

void select_update_marker(int which, int set, int point)
{
    (void)which;  // the timeline has one pair of markers
    if (!G_graph || !G_data)
        return;
    float x = XrtDataGetX(G_data, set, point);
    float y = XrtDataGetY(G_data, set, point);
    // A float passed through a variable argument list is promoted to double, so XrtFloatToArgVal
    // packs it into the argument type Xt reads.
    XtVaSetValues(G_graph, XmNxrtXMarker, XrtFloatToArgVal(x), XmNxrtYMarker, XrtFloatToArgVal(y),
                  nullptr);
}

void select_update_all_markers(int set, int point)
{
    select_update_marker(0, set, point);
}

// Resetting the pointer and the count makes s_event_data_ready allocate afresh for the next row,
// and lets a repeated call do nothing.
void select_free_event_data()
{
    if (event_data) {
        for (int i = 0; i < ETABLE_FIXED_COLUMNS + event_data_elmnt_count; i++)
            free(event_data[i]);
        free(event_data);
    }
    event_data = nullptr;
    event_data_elmnt_count = 0;
}

// The pointer leads into the shared buffers, so its text changes when the next row is built and it
// dangles after select_free_event_data.
const char *select_cell_text(int column)
{
    if (!event_data || column < 0 || column >= ETABLE_FIXED_COLUMNS + event_data_elmnt_count)
        return nullptr;
    return event_data[column];
}

// ---- Picking ------------------------------------------------------------------

void select_pick_event(Widget w, XEvent *event, String *, Cardinal *)
{
    s_generic_pick_event(w, event, 1);
}

// Keeps the existing rows and adds the picked event, even when it is already in the set.
void select_picktoggle_event(Widget w, XEvent *event, String *, Cardinal *)
{
    s_generic_pick_event(w, event, 0);
}

void s_generic_pick_event(Widget w, XEvent *event, int replace)
{
    // The xbutton member read below is valid only for button events, so other types are turned
    // away here.
    if (!G_tfp || !event || (event->type != ButtonRelease && event->type != ButtonPress))
        return;
    cursor_wait();
    XrtPickResult pick;
    memset(&pick, 0, sizeof pick);
    Boolean ok = XrtPick(w, XRT_DATASET1, event->xbutton.x, event->xbutton.y, &pick, XRT_PICK_FOCUS_XY);
    // A hit must be nearer than 6: a distance of 5 counts, 6 does not. A miss leaves the selection
    // as it was, because clearing happens only after a hit.
    if (ok && pick.set >= 0 && pick.point >= 0 && pick.distance < 6) {
        // Held from before the old rows go until the new one is in, so that clearing and adding
        // fall within one suspension.
        int setting = etable_suspend_updates();
        if (replace)
            select_clear_selection();
        select_event_by_setpt(pick.set, pick.point);
        cursor_reset();
        etable_resume_updates(setting);
        return;
    }
    cursor_reset();
}
