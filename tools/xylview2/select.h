// select.h: the current event and the selection set: making an event
// current (its row in the event table, its markers on the timeline, the
// view scrolled to it when it lies outside), picking events on the
// timeline, and the set of selected events, row i of the table showing
// item i.
#ifndef XYLVIEW_SELECT_H
#define XYLVIEW_SELECT_H

#include <X11/Intrinsic.h>

struct xylu_event;
struct xylu_tracefile;

struct yv_axis_t;

// The growable set of selected events; duplicates allowed. A new set has
// capacity 10 and grows by 10.
struct xylview_selectionset_t {
    xylu_event **items;
    int count;
    int capacity;
};

// ---- Selection set ----------------------------------------------------------

// At each load: the previous set is freed and replaced by a new empty one;
// the first call registers the table's select callback (once for the
// process, however many traces are loaded).
void select_init_selectionset();
int select_set_size();
// A new set with the items of `set` in order, capacity = its count (at least
// 1); null for a null set. Free it with select_sset_free.
xylview_selectionset_t *select_sset_dup(const xylview_selectionset_t *set);
// A new empty set of capacity 10; null when memory runs out.
xylview_selectionset_t *select_sset_new();
void select_sset_free(xylview_selectionset_t *set);
void s_selectionset_clear();
void s_selectionset_add(xylu_event *event);
// Item i, or null when i is outside 0..count-1.
xylu_event *s_selectionset_get(int i);

// ---- Current event and rows -------------------------------------------------

// Maps the event to its set (probe index) and point, then
// select_event_by_setpt. Nothing for a null event or one without a point.
void select_event_by_evtptr(xylu_event *event);
// Makes the event of (set, point) current and appends its row.
void select_event_by_setpt(int set, int point);
// Deletes every row and empties the set.
void select_clear_selection();
// Marks G_cur_evt (markers, scrolling) with the wait cursor shown.
void select_mark_current_event();
void s_mark_current_event();
// Brings G_cur_evt into both view windows; true when a window moved.
int s_set_scrollbars();
// Moves the axis's window so that value lies in it: centred, or against the
// end of the axis when it lies within half a window of it. 1 when it moved.
int s_adjust_scrollbar(double value, yv_axis_t *axis);
// Marker method, show flags and style on the timeline graph.
void select_init_marker(int show_y);
void select_update_marker(int which, int set, int point);
void select_update_all_markers(int set, int point);
// Frees the cell buffers (at unload).
void select_free_event_data();
// The cell texts of the row built last (7 + data-field columns), for tests.
const char *select_cell_text(int column);

// ---- Picking (translation actions on the timeline graph) ------------------------

void select_pick_event(Widget w, XEvent *event, String *params, Cardinal *num_params);
void select_picktoggle_event(Widget w, XEvent *event, String *params, Cardinal *num_params);
void s_generic_pick_event(Widget w, XEvent *event, int replace);

#endif
