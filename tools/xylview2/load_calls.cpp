// load_calls.cpp: empty bodies of the entries a trace load calls in units
// not written yet (see load_calls.h). Each moves to its own unit when that
// unit is written.
#include "load_calls.h"

// plot_init_plotgraph and clear_plot_menu are in plot.cpp,
// table_init_default in table.cpp, xtable_reset_textTable in xtable.cpp.
