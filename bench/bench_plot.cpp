// bench_plot: the plot window's dataset, scatter plot, histogram and
// latency table on the dataset benchmark's writer-made trace.
//
//   bench_plot [--events N] [--cache DIR] [--repeat K]
//
// Each figure runs from calling the operation to idle plus XSync, best of
// K (default 3). The trace is bench_dsu's (written there into the cache
// when missing); the dataset library's own build time is printed beside.
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Xm/Text.h>

#include "aspec.h"
#include "bench_util.h"
#include "collect.h"
#include "dataset.h"
#include "dsu_api.h"
#include "plot.h"
#include "select_xfixture.h"
#include "table.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

using clock_type = std::chrono::steady_clock;

double s_since(clock_type::time_point t0) { return std::chrono::duration<double>(clock_type::now() - t0).count(); }

// The time of f() to idle.
template <typename F> double timed(F f)
{
    xt_pump();
    auto t0 = clock_type::now();
    f();
    xt_pump();
    return s_since(t0);
}

}  // namespace

int main(int argc, char **argv)
{
    int64_t events = 10000000;
    int repeat = 3;
    std::string cache = bench::self_dir() + "/bench-cache";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--events" && i + 1 < argc)
            events = atoll(argv[++i]);
        else if (a == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, atoi(argv[++i]));
        else {
            fprintf(stderr, "usage: %s [--events N] [--cache DIR] [--repeat K]\n", argv[0]);
            return 2;
        }
    }
    bench::run({"/bin/mkdir", "-p", "--", cache});
    std::string path = cache + "/dsu-writer-turns-" + std::to_string(events) + ".xyl";
    if (!bench::exists(path) &&
        bench::run({BENCH_DSU_BIN, "--only", "writer", "--repeat", "1", "--events", std::to_string(events), "--cache",
                    cache}, open("/dev/null", O_WRONLY)) != 0) {
        fprintf(stderr, "bench_plot: bench_dsu could not write %s\n", path.c_str());
        return 1;
    }
    if (!sel_load(path)) {
        fprintf(stderr, "bench_plot: cannot load %s\n", path.c_str());
        return 1;
    }
    xt_show(plotShell->plotShell);
    xylu_probe *ps = xylu_probe_by_name(G_tfp, "func_start"), *pe = xylu_probe_by_name(G_tfp, "func_end");
    if (!ps || !pe) {
        fprintf(stderr, "bench_plot: no func_start/func_end probes\n");
        return 1;
    }
    // The definition: func_start to func_end matched by callee per thread.
    yv_interval iv{};
    iv.name = strdup("func");
    iv.probe1 = ps;
    iv.probe2 = pe;
    iv.match1 = iv.match2 = 2;
    iv.same_thread = 1;
    iv.groupby_event = -2;
    printf("plot_events: %d events\n", xylu_event_count(G_tfp));

    double lib = 1e30, total = 1e30, acts = 1e30, sort = 1e30, values = 1e30, draw = 1e30;
    int n = 0;
    for (int r = 0; r < repeat; r++) {
        // The library's build alone.
        dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
        lib = std::min(lib, timed([&] {
            dsu_make_simple_interval_dataset_nests(G_tfp, "func_start", "", "callee", "func_end", "", "callee", &ds,
                                                   &ds2, 0, 1);
        }));
        n = dsu_ds_act_get_count(ds);
        auto t0 = clock_type::now();
        dsu_activity_s **a = dataset_get_activity(ds);
        acts = std::min(acts, s_since(t0));
        free(a);
        dsu_ds_delete_dataset(ds);
        if (ds2)
            dsu_ds_delete_dataset(ds2);
        // The whole path: build, entry, axis menus and scatter plot.
        plotMenu.plot_type = XYL_PLOT_SCATTER;
        total = std::min(total, timed([&] { collect_activity(&iv); }));
        // Its phases on the built dataset.
        xylview_plot_coord_t lat{1, 0, 0, nullptr, 0, 0}, tm{0, 2, 1, nullptr, 1, 0};
        t0 = clock_type::now();
        dataset_sort(&iv, &lat);
        sort = std::min(sort, s_since(t0));
        t0 = clock_type::now();
        double sink = 0;
        for (int i = 0; i < n; i++)
            sink += dataset_iv_getval(&iv, i, &tm) + dataset_iv_getval(&iv, i, &lat);
        values = std::min(values, s_since(t0) + (sink == 12345.678 ? 1 : 0));
        draw = std::min(draw, timed([&] { s_do_plot(plotMenu.get_current_plot_menuitem()); }));
        if (r + 1 < repeat) {
            plotMenu.remove_plot_menuitem(&iv);
            collect_release_dataset(&iv);
        }
    }
    printf("plot_intervals: %d intervals\n", n);
    printf("plot_dsu_build: %.3f s\n", lib);
    printf("plot_dataset_and_scatter: %.3f s\n", total);
    printf("plot_activity_array: %.3f s\n", acts);
    printf("plot_sort_by_latency: %.3f s\n", sort);
    printf("plot_values_two_axes: %.3f s\n", values);
    printf("plot_scatter_data_and_draw: %.3f s\n", draw);

    double histo = 1e30;
    plotMenu.plot_type = XYL_PLOT_HISTOGRAM;
    for (int r = 0; r < repeat; r++)
        histo = std::min(histo, timed([&] { s_do_plot(plotMenu.get_current_plot_menuitem()); }));
    printf("plot_histogram: %.3f s\n", histo);

    // The latency table: by the caller field of the start event, then by
    // thread.
    plotMenu.plot_type = XYL_PLOT_TABLE;
    iv.groupby_event = 0;
    iv.groupby_field = 1;
    table_forget_groupby_definition();
    double by_field = 1e30, by_thread = 1e30;
    for (int r = 0; r < repeat; r++)
        by_field = std::min(by_field, timed([&] { xtable_view(); }));
    printf("plot_table_group: %s\n", table_get_groupby_string(&iv, xtable_get_current_groupby_probe(),
                                                             xtable_get_current_groupby_slot()));
    printf("plot_table_by_field: %.3f s\n", by_field);
    xtable_set_groupby(-1, 0);
    for (int r = 0; r < repeat; r++)
        by_thread = std::min(by_thread, timed([&] { xtable_view(); }));
    printf("plot_table_by_thread: %.3f s\n", by_thread);
    return 0;
}
