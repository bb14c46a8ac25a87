// collect.cpp: datasets built from interval definitions and single probes.
//
// Building the datasets comes with the dataset work; until then
// collect_activity and plot_collect_singleton record their calls
// (pending.h) and do nothing else.
#include "collect.h"

#include <Xm/List.h>

#include "aspec.h"
#include "pending.h"
#include "xylview_globals.h"

void collect_activity(yv_interval *iv) { pending_record("collect_activity", iv); }

yv_interval *plot_get_current_ds_from_list()
{
    if (!plotShell || !plotShell->plotCollectList)
        return nullptr;
    int *positions = nullptr;
    int count = 0;
    yv_interval *iv = nullptr;
    if (XmListGetSelectedPos(plotShell->plotCollectList, &positions, &count) && count > 0)
        iv = aspec_nth_interval(positions[0]);
    XtFree(reinterpret_cast<char *>(positions));
    return iv;
}

void plot_collect_singleton() { pending_record("plot_collect_singleton", nullptr); }

void plot_collect_singleton_part_b(xylu_probe *probe) { pending_record("plot_collect_singleton_part_b", probe); }
