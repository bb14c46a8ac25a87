// load_calls.cpp: empty bodies of the entries a trace load calls in units
// not written yet (see load_calls.h). Each moves to its own unit when that
// unit is written.
#include "load_calls.h"

void etable_init() {}
void etable_clear() {}
void navigate_init_navlist() {}
void select_init_selectionset() {}
void select_init_marker(int) {}
void select_event_by_evtptr(xylu_event *) {}
void select_free_event_data() {}
void plot_init_plotgraph() {}
void table_init_default() {}
void xtable_reset_textTable() {}
void clear_plot_menu() {}
