// collect.cpp: datasets built from interval definitions and single probes.
#include "collect.h"

#include <Xm/List.h>
#include <Xrt/Xrt.h>

#include <cstdlib>
#include <cstring>

#include "aspec.h"
#include "cursor.h"
#include "dataset.h"
#include "dsu_api.h"
#include "ivedit.h"
#include "plot.h"
#include "xylu_api.h"
#include "xylview_globals.h"

// Does nothing once iv has activities, so a repeated call keeps the dataset already built;
// collect_release_dataset clears that array and so makes a new build possible.
void collect_activity(yv_interval *iv)
{
    if (!iv || iv->activities || !iv->probe1 || !G_tfp)
        return;
    // A match index of -1 means no data field is matched; the builder then gets an empty string,
    // as it does when the name lookup gives null.
    const char *f1 = iv->match1 == -1 ? "" : xylu_probe_data_name_by_index(iv->probe1, iv->match1);
    const char *f2 = (iv->match2 != -1 && iv->probe2) ? xylu_probe_data_name_by_index(iv->probe2, iv->match2) : "";
    const char *end = iv->probe2 ? xylu_probe_name(iv->probe2) : "";
    cursor_wait();
    // A definition left without activities is built again: its old
    // dataset goes first.
    dsu_dataset_s *ds = nullptr, *ds2 = nullptr;
    int rc = dsu_make_simple_interval_dataset_nests(G_tfp, xylu_probe_name(iv->probe1), iv->keys1, f1 ? f1 : "",
                                                    end, iv->keys2, f2 ? f2 : "", &ds, &ds2, 0, iv->same_thread);
    // Only the first dataset is kept, so a second one is deleted at once, whatever the return
    // code.
    if (ds2)
        dsu_ds_delete_dataset(ds2);
    // The old dataset is deleted only after a successful build. On failure iv keeps it, and the
    // activity array below is made from it again.
    if (rc == 0) {
        if (iv->dataset)
            dsu_ds_delete_dataset(iv->dataset);
        iv->dataset = ds;
    }
    iv->activities = dataset_get_activity(iv->dataset);
    cursor_reset();
    if (iv->dataset && dsu_ds_act_get_count(iv->dataset) >= 1 && iv->activities)
        plotMenu.add_plot_menuitem(iv);
    else
        plotMenu.remove_plot_menuitem(iv);
}

void collect_singleton(xylu_probe *probe)
{
    if (!probe || !G_tfp)
        return;
    auto *iv = static_cast<yv_interval *>(calloc(1, sizeof(yv_interval)));
    if (!iv)
        return;
    iv->name = strdup(xylu_probe_name(probe));
    iv->probe1 = probe;
    // -1 is the same "no field" mark that collect_activity tests.
    iv->match1 = iv->match2 = -1;
    iv->is_singleton = 1;
    iv->groupby_event = -2;
    iv->groupby_field = 0;
    iv->same_thread = 1;
    cursor_wait();
    dsu_dataset_s *ds = nullptr;
    dsu_make_simple_interval_dataset_nests(G_tfp, xylu_probe_name(probe), "", "", "", "", "", &ds, nullptr, 0, 0);
    cursor_reset();
    iv->dataset = ds;
    iv->activities = dataset_get_activity(ds);
    // Pushed at the head, so the newest singleton comes first in the chain.
    iv->next = G_single_interval;
    G_single_interval = iv;
    plotMenu.add_plot_menuitem(iv);
}

// Leaves iv itself allocated and nulls each released pointer, so a second call finds nothing to
// release.
void collect_release_dataset(yv_interval *iv)
{
    if (!iv)
        return;
    if (iv->plot_data) {
        XrtDataDestroy(iv->plot_data);
        iv->plot_data = nullptr;
    }
    if (iv->dataset) {
        dsu_ds_delete_dataset(iv->dataset);
        iv->dataset = nullptr;
    }
    // Frees only the array of pointers.
    free(iv->activities);
    iv->activities = nullptr;
}

yv_interval *plot_get_current_ds_from_list()
{
    if (!plotShell || !plotShell->plotCollectList)
        return nullptr;
    int *positions = nullptr;
    int count = 0;
    yv_interval *iv = nullptr;
    // Several rows may be selected; positions[0] is the first, and it counts from 1.
    if (XmListGetSelectedPos(plotShell->plotCollectList, &positions, &count) && count > 0)
        iv = aspec_nth_interval(positions[0]);
    // XtFree accepts null, so the path with no selection needs no test.
    XtFree(reinterpret_cast<char *>(positions));
    return iv;
}

void plot_collect_singleton()
{
    // Returns without a probe; the chosen one arrives later through the callback.
    ivedit_select_singleton(plot_collect_singleton_part_b);
}

void plot_collect_singleton_part_b(xylu_probe *probe)
{
    collect_singleton(probe);
}
