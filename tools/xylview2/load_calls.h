// load_calls.h: the entries of the selection, event-table, navigation,
// plot, latency-table, interval-definition and interval-editor logic that a
// trace load calls, in the order the load calls them. Each is defined in the
// unit it belongs to (etable, navigate, select, plot, table, xtable, defs,
// ivedit); the load's order of calls is fixed by load.cpp.
#ifndef XYLVIEW_LOAD_CALLS_H
#define XYLVIEW_LOAD_CALLS_H

struct xylu_event;

// Event table (etable): columns for the new trace; empty the table.
void etable_init();
void etable_clear();
// Navigation list (navigate).
void navigate_init_navlist();
// Selection set and marker (select).
void select_init_selectionset();
void select_init_marker(int show);
void select_event_by_evtptr(xylu_event *event);
void select_free_event_data();
// Plot graph (plot), latency table defaults (xtable), the plot menu.
void plot_init_plotgraph();
void table_init_default();
void xtable_reset_textTable();
void clear_plot_menu();
// Interval definitions from the configuration files or the begin/end
// pairs, and the interval editor: defs.h and ivedit.h.

#endif
