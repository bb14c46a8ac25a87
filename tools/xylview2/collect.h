// collect.h: datasets built from interval definitions and single probes,
// and the reader of the plot window's interval list.
#ifndef XYLVIEW_COLLECT_H
#define XYLVIEW_COLLECT_H

struct yv_interval;
struct xylu_probe;

// Builds iv's dataset and activities and adds or removes its plot menu
// entry ("Create a dataset from this interval definition").
void collect_activity(yv_interval *iv);
// The definition selected in the plot window's interval list: position p
// (1-based, the first selected) names the p-th definition of G_intervals;
// null with none selected or past the end of the chain.
yv_interval *plot_get_current_ds_from_list();
// Opens the List Chooser for the probe of a one-probe dataset.
void plot_collect_singleton();
void plot_collect_singleton_part_b(xylu_probe *probe);
// A one-probe definition of every event of probe, at the head of
// G_single_interval, with its plot menu entry.
void collect_singleton(xylu_probe *probe);
// Releases iv's dataset, activity array and plot data.
void collect_release_dataset(yv_interval *iv);

#endif
