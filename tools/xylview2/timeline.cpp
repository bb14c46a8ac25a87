// timeline.cpp: the timeline's data model (see timeline.h).
#include "timeline.h"

#include <cstdlib>
#include <new>

#include <Xrt/Xrt.h>

// The limit itself still counts as smooth: a trace with exactly TIMELINE_SMOOTH_SCROLL_EVENTS
// events returns 1, one more returns 0.
int timeline_smooth_scroll(long nevents)
{
    return nevents <= TIMELINE_SMOOTH_SCROLL_EVENTS ? 1 : 0;
}

// The y range leaves half a row beyond the first and last thread and must match the vid -
// start_vid shift in timeline_fill. With four threads, start_vid 1 puts them at 0 to 3 on an axis
// from -0.5 to 3.5; otherwise the axis runs from 0.5 to 4.5.
void timeline_axes(const xylu_tracefile *tf, int start_vid, yv_axis_t *x, yv_axis_t *y)
{
    axis_set_extent(x, 1, 0.0, xylu_tracefile_elapsed_time(tf));
    double maxvid = (double)xylu_tracefile_max_vid(tf);
    if (start_vid == 1)
        axis_set_extent(y, 0, -0.5, maxvid - 0.5);
    else
        axis_set_extent(y, 0, 0.5, maxvid + 0.5);
}

int timeline_probe_points(const xylu_tracefile *tf, int probe, int max_vid)
{
    const xylu_probe *p = xylu_probe_by_index(tf, probe);
    if (!p)
        return 0;
    // Summed in 64 bits so that the range check on return sees the true total; a total that does
    // not fit an int gives 0, and timeline_fill then leaves out that probe's events.
    long long n = 0;
    for (int v = 1; v <= max_vid; v++) {
        const xylu_thread *t = xylu_thread_by_vid(tf, v);
        if (t)
            n += xylu_probethread_event_count(tf, p, t);
    }
    return n > 0 && n < (1LL << 31) ? (int)n : 0;
}

bool timeline_alloc(const xylu_tracefile *tf, timeline_arrays_t *a)
{
    *a = timeline_arrays_t{};
    int P = xylu_tracefile_probe_count(tf);
    int E = xylu_tracefile_event_count(tf);
    a->nprobes = P > 0 ? P : 0;
    a->nevents = E > 0 ? E : 0;
    int maxvid = xylu_tracefile_max_vid(tf);
    // The extra element keeps each array non-empty for an empty trace, and the trailing () zeroes
    // the row pointers, so timeline_free can run after a failure part way through the rows.
    a->counts = new (std::nothrow) int[a->nprobes + 1]();
    a->xdata = new (std::nothrow) float *[a->nprobes + 1]();
    a->ydata = new (std::nothrow) float *[a->nprobes + 1]();
    a->set_point_2_event = new (std::nothrow) int *[a->nprobes + 1]();
    a->event_2_point = new (std::nothrow) int[a->nevents + 1]();
    if (!a->counts || !a->xdata || !a->ydata || !a->set_point_2_event || !a->event_2_point) {
        timeline_free(a);
        return false;
    }
    for (int i = 0; i < a->nprobes; i++) {
        int n = timeline_probe_points(tf, i, maxvid);
        a->counts[i] = n;
        // Rows are not initialised here; timeline_fill must write each of the counts[i] points
        // before they are read.
        a->xdata[i] = new (std::nothrow) float[n + 1];
        a->ydata[i] = new (std::nothrow) float[n + 1];
        a->set_point_2_event[i] = new (std::nothrow) int[n + 1];
        if (!a->xdata[i] || !a->ydata[i] || !a->set_point_2_event[i]) {
            timeline_free(a);
            return false;
        }
    }
    return true;
}

// Returns the number of events that got no point. Needs arrays from a successful timeline_alloc
// whose points have not been freed.
long timeline_fill(const xylu_tracefile *tf, int start_vid, timeline_arrays_t *a)
{
    long left_out = 0;
    int *counter = new int[a->nprobes + 1]();
    for (int e = 0; e < a->nevents; e++) {
        const xylu_event *ev = xylu_event_by_index(tf, e);
        int p = ev ? xylu_event_probe_index(ev) : -1;
        // The last test keeps writes inside the row: with counts[p] at 3, a fourth event of that
        // probe gets -1 and is counted as left out.
        if (p < 0 || p >= a->nprobes || counter[p] >= a->counts[p]) {
            a->event_2_point[e] = -1;
            left_out++;
            continue;
        }
        int k = counter[p]++;
        a->xdata[p][k] = (float)xylu_event_time(ev);
        a->ydata[p][k] = (float)((double)xylu_event_vid(ev) - (double)start_vid);
        a->set_point_2_event[p][k] = e;
        // The point number is relative to the event's own probe, so finding the point again takes
        // the probe index too.
        a->event_2_point[e] = k;
    }
    // A count larger than the events found: the rest of the set is points
    // no event maps to; show them as holes (not drawn) rather than
    // reading what was never written.
    for (int p = 0; p < a->nprobes; p++) {
        for (int k = counter[p]; k < a->counts[p]; k++) {
            a->xdata[p][k] = 0.0f;
            a->ydata[p][k] = XRT_HUGE_VAL;
            a->set_point_2_event[p][k] = -1;
        }
    }
    delete[] counter;
    return left_out;
}

// Drops only the coordinates; counts and both index maps stay usable. The pointers are nulled, so
// a repeated call or a later timeline_free does nothing more to them.
void timeline_free_points(timeline_arrays_t *a)
{
    for (int i = 0; a->xdata && i < a->nprobes; i++) {
        delete[] a->xdata[i];
        a->xdata[i] = nullptr;
    }
    for (int i = 0; a->ydata && i < a->nprobes; i++) {
        delete[] a->ydata[i];
        a->ydata[i] = nullptr;
    }
    delete[] a->xdata;
    delete[] a->ydata;
    a->xdata = a->ydata = nullptr;
}

// Also accepts partly allocated arrays, and leaves the struct empty so that it can be freed again
// or reused.
void timeline_free(timeline_arrays_t *a)
{
    timeline_free_points(a);
    for (int i = 0; a->set_point_2_event && i < a->nprobes; i++)
        delete[] a->set_point_2_event[i];
    delete[] a->set_point_2_event;
    delete[] a->event_2_point;
    delete[] a->counts;
    *a = timeline_arrays_t{};
}
