// bench_select: making an event current on the real timeline window.
//
//   bench_select [--events N] [--ranks R] [--cache DIR] [--repeat K]
//
// A job of N events (default 10,000,000) over R ranks (default 8) is made by
// xylgen and merged by xylmerge once into the cache folder (default
// bench-cache-select beside the program), then loaded by the viewer's own
// load onto its windows. Figures (best of K, default 3):
//   select_inside_ms              an event inside the view made current: its
//                                 table row and the markers, drawn
//   select_outside_zoom<z>_ms     an event outside the view (the time window
//                                 1/z of the trace, the thread window one
//                                 row): the scrolling and the redraw included
//   nav_<method>_worst_ms         the slowest of three Next clicks: to the
//                                 last event from the previous of its kind,
//                                 over the longest step between two events
//                                 of one kind, and from the earliest event
//                                 that is the last of its kind (no match)
//   nav_<method>_events_per_s     events crossed by that click per second
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "axis.h"
#include "bench_util.h"
#include "etable.h"
#include "navigate.h"
#include "select.h"
#include "select_xfixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"
#include "zoom.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// The key of e that method m matches on.
long long nav_key(int m, const xylu_event *e)
{
    switch (m) {
    case 0:
        return xylu_event_probe_index(e);
    case 3:
        return xylu_event_lwpid(e);
    case 4:
        return xylu_event_cpu(e);
    case 5:
        return xylu_event_pid(e);
    case 2:
    case 6:
        return xylu_event_vid(e);
    default:
        return 0;
    }
}

// The earliest event that is the last of its kind for method m: Next from
// it finds nothing and crosses the rest of the trace.
xylu_event *last_of_kind_earliest(int m, int n)
{
    std::map<long long, int> seen;
    int earliest = n - 1;
    for (int i = n - 1; i >= 0; i--) {
        long long k = nav_key(m, xylu_event_by_index(G_tfp, i));
        if (seen.emplace(k, i).second)
            earliest = i;
    }
    return xylu_event_by_index(G_tfp, earliest);
}

// The start of the longest step between two events of one kind for method
// m: Next from it crosses the most events to find its match.
xylu_event *longest_step_start(int m, int n)
{
    std::map<long long, int> prev;
    int best_from = -1, best_gap = 0;
    for (int i = 0; i < n; i++) {
        long long k = nav_key(m, xylu_event_by_index(G_tfp, i));
        auto it = prev.find(k);
        if (it != prev.end()) {
            if (i - it->second > best_gap) {
                best_gap = i - it->second;
                best_from = it->second;
            }
            it->second = i;
        } else {
            prev.emplace(k, i);
        }
    }
    return best_from >= 0 ? xylu_event_by_index(G_tfp, best_from) : nullptr;
}

// The best time of one Next click from `from` by method m.
double next_click_ms(int m, xylu_event *from, int repeat)
{
    double best = 1e30;
    for (int r = 0; r < repeat; r++) {
        select_clear_selection();
        select_event_by_evtptr(from);
        G_nav_method = m;
        xt_pump();
        auto t0 = clock_type::now();
        cb_nav_next(nullptr, nullptr, nullptr);
        xt_pump();
        best = std::min(best, ms_since(t0));
    }
    return best;
}

// Sets both view windows and pushes them (outside the timing).
void set_views(double xlo, double xhi, double ylo, double yhi)
{
    G_x_axis->view_min = xlo;
    G_x_axis->view_max = xhi;
    G_y_axis->view_min = ylo;
    G_y_axis->view_max = yhi;
    zoom_update_zoom();
    xt_pump();
}

// Makes e current after clearing the selection; the time of the making
// and of the drawing it asks for.
double make_current_ms(xylu_event *e)
{
    select_clear_selection();
    xt_pump();
    auto t0 = clock_type::now();
    select_event_by_evtptr(e);
    xt_pump();
    double t = ms_since(t0);
    if (G_cur_evt != e)
        fprintf(stderr, "bench_select: the event did not become current\n");
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    int64_t events = 10000000;
    int ranks = 8, repeat = 3;
    std::string cache = bench::self_dir() + "/bench-cache-select";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--events" && i + 1 < argc)
            events = atoll(argv[++i]);
        else if (a == "--ranks" && i + 1 < argc)
            ranks = atoi(argv[++i]);
        else if (a == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, atoi(argv[++i]));
        else {
            fprintf(stderr, "usage: %s [--events N] [--ranks R] [--cache DIR] [--repeat K]\n", argv[0]);
            return 2;
        }
    }
    bench::run({"/bin/mkdir", "-p", "--", cache});
    std::string path = bench::merged_job(XYLGEN_BIN, XYLMERGE_BIN, cache, events, ranks, "bench_select");
    if (path.empty() || !sel_load(path)) {
        fprintf(stderr, "bench_select: cannot load %s\n", path.c_str());
        return 1;
    }
    int n = xylu_event_count(G_tfp);
    printf("select_events: %d events\n", n);
    const yv_axis_t x = *G_x_axis, y = *G_y_axis;

    // (a) Inside the whole view: only the row and the markers.
    xylu_event *mid = xylu_event_by_index(G_tfp, n / 2);
    double best = 1e30;
    for (int r = 0; r < repeat; r++) {
        set_views(x.min, x.max, y.min, y.max);
        best = std::min(best, make_current_ms(mid));
    }
    printf("select_inside_ms: %.3f ms\n", best);

    // (b) Outside: the last event, from a window at the start of the trace
    // one row high on the row farthest from the event's.
    xylu_event *last = xylu_event_by_index(G_tfp, n - 1);
    for (double z : {1.0, 10.0, 1000.0}) {
        best = 1e30;
        double w = x.range / z;
        for (int r = 0; r < repeat; r++) {
            // The row farthest from the event's, so that the thread window
            // moves too.
            double row = (double)(xylu_event_vid(last) - G_start_vid);
            double ylo = row - y.min < y.max - row ? y.max - 1 : y.min;
            set_views(x.min, x.min + w, ylo, ylo + 1);
            best = std::min(best, make_current_ms(last));
        }
        printf("select_outside_zoom%g_ms: %.3f ms\n", z, best);
    }

    // (c) Next whose match is the last event: from the previous event of
    // that kind.
    set_views(x.min, x.max, y.min, y.max);
    static const char *names[NAV_METHODS] = {"probe", "time", "tid", "lwpid", "cpu", "pid", "vid"};
    for (int m = 0; m < NAV_METHODS; m++) {
        // Three starts: the previous of the last event's kind (its match is
        // the last event), the start of the longest step of one kind, and
        // the earliest last-of-its-kind (no match: the search runs to the
        // end). The worst of the three.
        xylu_event *starts[3] = {navigate_step(G_tfp, m, last, -1), longest_step_start(m, n),
                                 last_of_kind_earliest(m, n)};
        double worst = 0;
        double crossed = 0;
        for (xylu_event *from : starts) {
            if (!from)
                continue;
            double t = next_click_ms(m, from, repeat);
            if (t > worst) {
                worst = t;
                xylu_event *to = navigate_step(G_tfp, m, from, 1);
                crossed = (double)((to ? xylu_event_index(to) : n - 1) - xylu_event_index(from));
            }
        }
        printf("nav_%s_worst_ms: %.3f ms\n", names[m], worst);
        printf("nav_%s_events_per_s: %.0f events/s\n", names[m], worst > 0 ? crossed / (worst / 1000.0) : 0.0);
    }
    sel_unload();
    return 0;
}
