// collect.h: datasets built from interval definitions and single probes.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_COLLECT_H
#define XYLVIEW_COLLECT_H

struct yv_interval;

void collect_activity(yv_interval *iv);
yv_interval *plot_get_current_ds_from_list();
void plot_collect_singleton();

#endif
