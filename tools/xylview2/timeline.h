// timeline.h: the timeline's data model built from a loaded trace, without
// the widgets: the two axes, one set of points per probe (x the event time
// in ms, y the vid minus the start vid, as floats) filled in one pass over
// the events, and the two maps between points and events.
#ifndef XYLVIEW_TIMELINE_H
#define XYLVIEW_TIMELINE_H

#include "axis.h"
#include "xylu_api.h"

// Traces of at most this many events redraw while a control is dragged.
constexpr long TIMELINE_SMOOTH_SCROLL_EVENTS = 10000;

// 1 when a trace of n events scrolls smoothly, else 0.
int timeline_smooth_scroll(long nevents);

// The axes of the trace: time from 0 to the elapsed time; threads from 0.5
// to the largest vid + 0.5 (start vid 0) or from -0.5 to the largest vid -
// 0.5 (start vid 1, the option -z). Scrollbar and scale fields untouched.
void timeline_axes(const xylu_tracefile *tf, int start_vid, yv_axis_t *x, yv_axis_t *y);

// The number of points of probe i: its events summed over the vids 1 to the
// largest (a vid without a thread counts 0).
int timeline_probe_points(const xylu_tracefile *tf, int probe, int max_vid);

// The per-probe work arrays and the maps, sized from the counts.
struct timeline_arrays_t {
    int nprobes = 0;
    int nevents = 0;
    int *counts = nullptr;            // points per probe
    float **xdata = nullptr;          // per probe
    float **ydata = nullptr;          // per probe
    int **set_point_2_event = nullptr;  // per probe: point -> event index
    int *event_2_point = nullptr;     // event index -> point in its probe's set
};

// Allocates the arrays for tf (counts from the library's probe-by-thread
// counts); false when memory runs out (nothing is left allocated).
bool timeline_alloc(const xylu_tracefile *tf, timeline_arrays_t *a);
// Fills them in one pass over the events. Each probe's fill stops at its
// count: an event that does not fit (or has no probe) is left out and maps
// to point -1. Returns the number of events left out (0 for a sound trace).
long timeline_fill(const xylu_tracefile *tf, int start_vid, timeline_arrays_t *a);
// Releases the x and y arrays (the graph data holds copies), keeping the maps.
void timeline_free_points(timeline_arrays_t *a);
// Releases everything and zeroes the record.
void timeline_free(timeline_arrays_t *a);

#endif
