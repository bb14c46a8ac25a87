// collect.cpp: datasets built from interval definitions and single probes.
#include "collect.h"

void collect_activity(yv_interval *) {}
yv_interval *plot_get_current_ds_from_list() { return nullptr; }
void plot_collect_singleton() {}
