// load_calls.cpp: empty bodies of the entries a trace load calls in units
// not written yet (see load_calls.h). Each moves to its own unit when that
// unit is written.
#include "load_calls.h"

void plot_init_plotgraph() {}
void table_init_default() {}
void xtable_reset_textTable() {}
void clear_plot_menu() {}
