// load.cpp: loading a trace onto the timeline (see load.h).
//
// A load runs in this order: the library's load (and the function names),
// dropping the previous model, the axes and the pane, the data-field union,
// the timeline data (one set per probe, filled in one pass), the panner
// rectangle, the styles, the event table, the graph resources, the
// scrollbars and scales, then the navigation list, the plot graph, the
// interval definitions, the latency table's defaults, the selection with
// event 0 current, the path and the titles, and the interval editor. The
// previous trace is released last, once nothing holds its handles.
#include "load.h"

#include <Xm/List.h>
#include <Xm/Xm.h>
#include <Xrt/Gear.h>
#include <Xrt/Graph.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <new>
#include <string>

#include "aspec.h"
#include "axis.h"
#include "collect.h"
#include "plot.h"
#include "cursor.h"
#include "defs.h"
#include "events.h"
#include "ivedit.h"
#include "load_calls.h"
#include "pathutil.h"
#include "probepoint.h"
#include "probes.h"
#include "scale.h"
#include "scroll.h"
#include "status.h"
#include "styles.h"
#include "table.h"
#include "timeline.h"
#include "xmisc.h"
#include "xylu_api.h"
#include "xylu_elfsym.h"
#include "xylview_globals.h"

// Replaces the trace on display while the widgets stay in place. load_tracefile gets the new trace
// from the library first and returns early on failure, leaving the old one on screen. Only then
// does it clear the model with load_unload_tracefile and rebuild the shared G_ globals, which the
// helpers below fill and read in a fixed order: axes and data, then the panner and styles made
// from them, then the graph resources. Probe points mark the phases along the way.
#define LOAD_PP(var, name, keys)                                                         \
    XYL_PROBEPOINT(var, "name " name ";slots ;keys " keys ";file load.cpp;line " LOAD_STR(__LINE__), "")
// Two levels are needed so that __LINE__ is expanded before it is made a string; with LOAD_STR2
// alone the text would be "__LINE__" itself.
#define LOAD_STR2(x) #x
#define LOAD_STR(x) LOAD_STR2(x)

LOAD_PP(pp_begin, "yv_load_tracefile_begin", "xylview,load");
LOAD_PP(pp_done_xylu_load, "yv_load_done_xylu_load", "xylview,load");
LOAD_PP(pp_create_viewer_data, "yv_load_create_viewer_data", "xylview,load");
LOAD_PP(pp_create_panner_data, "yv_load_create_panner_data", "xylview,load");
LOAD_PP(pp_styles, "yv_load_styles_create_viewer_datastyles", "xylview,load");
LOAD_PP(pp_etable_init, "yv_load_etable_init", "xylview,load");
LOAD_PP(pp_select_viewer, "yv_load_select_viewer", "xylview,load");
LOAD_PP(pp_main_graph_props, "setting_main_graph_props", "xylview,load");
LOAD_PP(pp_panner_graph_props, "setting_panner_graph_props", "xylview,load");
LOAD_PP(pp_main_graph_data, "setting_main_graph_data", "xylview,load");
LOAD_PP(pp_panner_data, "setting_panner_data", "xylview,load");
// The six points of the fill group fire inside s_create_viewer_data, so their times lie between
// pp_create_viewer_data and pp_create_panner_data.
LOAD_PP(pp_data_alloc_begin, "data_alloc_begin", "xylview,fill");
LOAD_PP(pp_data_alloc_end, "data_alloc_end", "xylview,fill");
LOAD_PP(pp_data_copy_begin, "data_copy_begin", "xylview,fill");
LOAD_PP(pp_data_copy_end, "data_copy_end", "xylview,fill");
LOAD_PP(pp_fill_data_begin, "fill_data_begin", "xylview,fill");
LOAD_PP(pp_fill_data_end, "fill_data_end", "xylview,fill");

namespace {

bool s_loading = false;      // a load is running
bool s_change_reported = false;  // the loaded trace's change has been shown
// The dispatchers that the change check wraps, by event type.
XtEventDispatchProc s_dispatchers[LASTEvent];
// Kept from load to load, because the form outlives the trace and needs the handler only once.
bool s_enter_added = false;  // the pane's enter handler is registered
timeline_arrays_t s_arrays;  // owner of G_set_point_2_event, G_event_2_point, G_xdata, G_ydata

void s_create_viewer_data();
void s_fill_event_data();
void s_create_panner_data();
void s_select_viewer();
void s_set_tracefile_path(const char *path);
void s_clear_menu(Widget menu, int first);
void s_watch(bool on);
Boolean s_dispatch_then_check(XEvent *event);

}  // namespace

void styles_free_viewer_datastyles()
{
    XrtDataStylesFree(G_graph_styles);
    XrtDataStylesFree(G_panner_styles);
    XrtDataStylesFree(G_plot_styles);
    G_graph_styles = G_panner_styles = G_plot_styles = nullptr;
}

void styles_create_viewer_datastyles()
{
    // The old lists are freed while the graphs were last given them, so s_select_viewer has to
    // follow and hand over the new ones.
    styles_free_viewer_datastyles();
    int P = xylu_probe_count(G_tfp);
    // Without G_data the set count falls back to the probe count.
    int S = G_data ? XrtDataNSets(G_data) : P;
    G_graph_styles = styles_make(P, S, 7);
    G_panner_styles = XrtDataStylesCopy(G_graph_styles);
    G_plot_styles = XrtDataStylesCopy(G_graph_styles);
    // The lists end in a null pointer. Panner and plot have copies of their own, so these sizes do
    // not reach the timeline's styles.
    for (int i = 0; G_panner_styles && G_panner_styles[i]; i++)
        G_panner_styles[i]->psize = 0;
    for (int i = 0; G_plot_styles && G_plot_styles[i]; i++)
        G_plot_styles[i]->psize = 4;
}

void load_tracefile(char *path, const char *executable, const char *linkmap)
{
    if (s_loading || !path)
        return;
    s_loading = true;
    // The path may be the loaded trace's own, which the unload releases.
    const std::string file = path;

    XYL_PP_FIRE(pp_begin);
    s_watch(true);
    intptr_t result = xylu_load_tracefile(file.c_str());
    XYL_PP_FIRE(pp_done_xylu_load);
    xylu_tracefile *tf = xylu_loaded_tracefile(result);
    if (!tf) {
        s_watch(false);
        if (fileMsgShell) {
            xmisc_set_label(fileMsgShell->fileMB_message_label,
                            result == XYLU_LOAD_REFUSED ? "Run xylmerge first, then reload"
                                                        : "Can not load file, check and reload");
            XtManageChild(fileMsgShell->fileMB);
        }
        s_loading = false;
        return;
    }
    if (openFileShell && XtIsManaged(openFileShell->openFileFSB)) {
        XtUnmanageChild(openFileShell->openFileFSB);
        status_show(mainShell->mainShell, statusShell->statusShell, "loading tracefile ... ");
    }
    if (executable || linkmap)
        xylu_elfsym_load(tf, executable, linkmap);
    cursor_init();
    cursor_wait();

    xylu_tracefile *old = G_tfp;
    load_unload_tracefile();
    G_tfp = tf;
    G_cur_pane = nullptr;
    s_change_reported = false;

    G_x_axis = new yv_axis_t{};
    G_y_axis = new yv_axis_t{};
    G_panes = new yv_pane_t[1]{};
    G_cur_pane = &G_panes[0];
    G_cur_pane->y_axis = G_y_axis;
    G_cur_pane->graph = mainShell->mainTimelineGraph;
    G_cur_pane->form = mainShell->mainGraphForm;
    G_y_axis->scrollbar = mainShell->mainYScrollbar;
    G_y_axis->scale = mainShell->mainYScale;
    G_graph = G_cur_pane->graph;
    G_panner = mainShell->mainPannerGraph;
    G_x_axis->scrollbar = mainShell->mainXScrollbar;
    G_x_axis->scale = mainShell->mainXScale;
    G_x_axis->is_x = 1;
    G_y_axis->is_x = 0;

    G_smooth_scroll = timeline_smooth_scroll(xylu_tracefile_event_count(G_tfp));
    G_cur_evt = xylu_event_by_index(G_tfp, 0);
    G_datafields = new yv_datafields_t(G_tfp);

    XYL_PP_FIRE(pp_create_viewer_data);
    s_create_viewer_data();
    XYL_PP_FIRE(pp_create_panner_data);
    s_create_panner_data();
    XYL_PP_FIRE(pp_styles);
    styles_create_viewer_datastyles();
    XYL_PP_FIRE(pp_etable_init);
    etable_init();
    XYL_PP_FIRE(pp_select_viewer);
    s_select_viewer();

    navigate_init_navlist();
    plot_init_plotgraph();
    defs_scan_config_files();
    table_init_default();
    select_init_selectionset();
    select_init_marker(0);
    if (G_cur_evt)
        select_event_by_evtptr(G_cur_evt);

    s_set_tracefile_path(file.c_str());
    // The titles end in " - " and the base name of G_tracefile_path.
    xmisc_set_title(mainShell->mainShell, "XYLView 2.0 Timeline");
    if (plotShell)
        xmisc_set_title(plotShell->plotShell, "XYLView 2.0 Plot");

    ivedit_init();
    cursor_reset();

    // Nothing holds the previous trace's handles any more.
    if (old && old != tf) {
        xylu_unload_tracefile(old);
        // Hand the freed tables back to the system: the parse on threads
        // leaves them in per-thread heaps that would otherwise keep a
        // reload's peak resident.
        malloc_trim(0);
    }
    s_watch(false);
    s_loading = false;
}

void load_check_tracefile()
{
    if (s_loading || !G_tfp || s_change_reported || !xylu_tracefile_changed(G_tfp))
        return;
    s_change_reported = true;
    std::string text = G_tracefile_path ? G_tracefile_path : xylu_tracefile_pathname(G_tfp);
    text += " has changed since it was loaded: reload it with File > Open";
    fprintf(stderr, "xylview: %s\n", text.c_str());
    if (fileMsgShell) {
        xmisc_set_label(fileMsgShell->fileMB_message_label, text.c_str());
        XtManageChild(fileMsgShell->fileMB);
    }
}

void load_watch_tracefile(Display *display)
{
    static Display *watched = nullptr;
    if (!display || display == watched)
        return;
    watched = display;
    // The user acts through buttons and keys: after each such event the
    // loaded file is checked.
    for (int type : {ButtonRelease, KeyPress, KeyRelease})
        s_dispatchers[type] = XtSetEventDispatcher(display, type, s_dispatch_then_check);
}

void load_unload_tracefile()
{
    select_free_event_data();
    load_free_event_data();

    // The graphs keep the data pointers they are given: take the data away
    // from both resources of both graphs before destroying it.
    if (mainShell) {
        if (mainShell->mainTimelineGraph)
            XtVaSetValues(mainShell->mainTimelineGraph, XmNxrtData, NULL, XmNxrtData2, NULL, NULL);
        if (mainShell->mainPannerGraph)
            XtVaSetValues(mainShell->mainPannerGraph, XmNxrtData, NULL, XmNxrtData2, NULL, NULL);
    }
    if (G_data)
        XrtDataDestroy(G_data);
    if (G_panner_data)
        XrtDataDestroy(G_panner_data);
    G_data = nullptr;
    G_panner_data = nullptr;

    if (G_interval_count > 0 && plotShell && plotShell->plotCollectList)
        XmListDeleteItemsPos(plotShell->plotCollectList, G_interval_count, 1);
    G_interval_count = 0;
    load_free_interval_list(G_intervals);
    G_intervals = nullptr;
    load_free_interval_list(G_single_interval);
    G_single_interval = nullptr;

    xtable_reset_textTable();
    clear_plot_menu();
    table_release_default();
    if (plotShell && plotShell->plotScatterTab && XtIsSensitive(plotShell->plotScatterTab))
        XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget, plotShell->plotScatterTab,
                      NULL);
}

// The records and what they own (name, keys, dataset, activity array and
// plot data) go; the plot graph shows the empty data first.
void load_free_interval_list(yv_interval *head)
{
    plot_set_graph_empty();
    while (head) {
        // Read before the record is freed, as the link is part of it.
        yv_interval *next = head->next;
        collect_release_dataset(head);
        // The strings and the record are released with free, so code that creates a yv_interval
        // must use malloc or strdup, not new.
        free(head->name);
        free(head->keys1);
        free(head->keys2);
        free(head);
        head = next;
    }
}

void load_free_event_data()
{
    // On the first load these are still null, and deleting null does nothing.
    delete G_x_axis;
    delete G_y_axis;
    delete[] G_panes;
    G_x_axis = G_y_axis = nullptr;
    G_panes = nullptr;
    G_cur_pane = nullptr;
    // Frees the arrays through their one owner. The G_ pointers are only aliases, so they are set
    // to null and not freed themselves.
    timeline_free(&s_arrays);
    G_xdata = G_ydata = nullptr;
    G_set_point_2_event = nullptr;
    G_event_2_point = nullptr;
    G_set_point_counter = nullptr;
    delete[] G_tracefile_path;
    G_tracefile_path = nullptr;
    delete G_datafields;
    G_datafields = nullptr;
}

namespace {

Boolean s_dispatch_then_check(XEvent *event)
{
    // The toolkit hands back its own dispatcher when none was set.
    Boolean handled = s_dispatchers[event->type](event);
    load_check_tracefile();
    return handled;
}

void s_create_viewer_data()
{
    int P = xylu_tracefile_probe_count(G_tfp);
    // The sets start with no points; each gets its size in the copy loop below, once the events
    // are counted.
    G_data = XrtDataCreate(XRT_DATA_GENERAL, P > 0 ? P : 0, 0);
    timeline_axes(G_tfp, G_start_vid, G_x_axis, G_y_axis);
    for (yv_axis_t *a : {G_x_axis, G_y_axis}) {
        int mn = 0, mx = 0;
        // An axis without a scale widget keeps 0 for both limits.
        if (a->scale)
            XtVaGetValues(a->scale, XmNminimum, &mn, XmNmaximum, &mx, NULL);
        a->scale_min = mn;
        a->scale_max = mx;
    }

    XYL_PP_FIRE(pp_data_alloc_begin);
    bool ok = timeline_alloc(G_tfp, &s_arrays);
    XYL_PP_FIRE(pp_data_alloc_end);
    if (!ok)
        return;  // out of memory: the timeline stays empty
    G_xdata = s_arrays.xdata;
    G_ydata = s_arrays.ydata;
    G_set_point_2_event = s_arrays.set_point_2_event;
    G_event_2_point = s_arrays.event_2_point;
    s_fill_event_data();

    XYL_PP_FIRE(pp_data_copy_begin);
    // The setters copy the points into G_data, so each array is freed as soon as it is handed
    // over. That way one coordinate array at a time exists twice, not the whole trace.
    for (int i = 0; i < s_arrays.nprobes && G_data; i++) {
        int n = s_arrays.counts[i];
        XrtDataSetNPoints(G_data, i, n);
        XrtDataSetXValues(G_data, i, 0, n, s_arrays.xdata[i]);
        delete[] s_arrays.xdata[i];
        // Set to null so that timeline_free_points does not free the array a second time.
        s_arrays.xdata[i] = nullptr;
        XrtDataSetYValues(G_data, i, 0, n, s_arrays.ydata[i]);
        delete[] s_arrays.ydata[i];
        s_arrays.ydata[i] = nullptr;
    }
    // Only the coordinates go. The tables between events and points stay in s_arrays until the
    // next unload, as G_set_point_2_event and G_event_2_point still refer to them.
    timeline_free_points(&s_arrays);
    G_xdata = G_ydata = nullptr;
    XYL_PP_FIRE(pp_data_copy_end);
}

void s_fill_event_data()
{
    XYL_PP_FIRE(pp_fill_data_begin);
    // Events that do not fit are counted and reported, and the load goes on with the rest.
    long left_out = timeline_fill(G_tfp, G_start_vid, &s_arrays);
    if (left_out > 0)
        fprintf(stderr, "xylview: %ld events of %s do not fit the counts of their probes\n",
                left_out, xylu_tracefile_pathname(G_tfp));
    XYL_PP_FIRE(pp_fill_data_end);
}

void s_create_panner_data()
{
    G_panner_data = XrtDataCreate(XRT_DATA_GENERAL, 1, 5);
    // The two pan corners start at opposite ends of the full range, so the rectangle first covers
    // the whole trace.
    G_pan_begin = yv_point_t{0, 0, G_x_axis->min, G_y_axis->min};
    G_pan_end = yv_point_t{0, 0, G_x_axis->max, G_y_axis->max};
    // The first corner is repeated to close the outline: for x from 0 to 100 and y from 0 to 8 the
    // points are (0,0), (100,0), (100,8), (0,8), (0,0).
    const float xs[5] = {(float)G_x_axis->min, (float)G_x_axis->max, (float)G_x_axis->max,
                         (float)G_x_axis->min, (float)G_x_axis->min};
    const float ys[5] = {(float)G_y_axis->min, (float)G_y_axis->min, (float)G_y_axis->max,
                         (float)G_y_axis->max, (float)G_y_axis->min};
    if (G_panner_data) {
        XrtDataSetXValues(G_panner_data, 0, 0, 5, xs);
        XrtDataSetYValues(G_panner_data, 0, 0, 5, ys);
    }
}

void s_select_viewer()
{
    const yv_axis_t *x = G_x_axis, *y = G_y_axis;
    XYL_PP_FIRE(pp_main_graph_props);
    // The timeline shows the view range, the panner below the full range. XrtFloatToArgVal is
    // needed because a float in a variable argument list is passed as a double, which the toolkit
    // would misread.
    XtVaSetValues(G_graph, XmNxrtXAxisMin, XrtFloatToArgVal(x->view_min), XmNxrtXAxisMax,
                  XrtFloatToArgVal(x->view_max), XmNxrtYAxisMin, XrtFloatToArgVal(y->view_min),
                  XmNxrtYAxisMax, XrtFloatToArgVal(y->view_max), XmNxrtY2AxisMin,
                  XrtFloatToArgVal(y->view_min), XmNxrtY2AxisMax, XrtFloatToArgVal(y->view_max),
                  XmNxrtYAxisMult, XrtFloatToArgVal(1.0), XmNxrtYAxisConst, XrtFloatToArgVal(0.0),
                  XmNxrtDataStyles, G_graph_styles, XmNxrtYOriginPlacement, XRT_ORIGIN_MIN, NULL);
    XYL_PP_FIRE(pp_panner_graph_props);
    XtVaSetValues(G_panner, XmNxrtXAxisMin, XrtFloatToArgVal(x->min), XmNxrtXAxisMax,
                  XrtFloatToArgVal(x->max), XmNxrtYAxisMin, XrtFloatToArgVal(y->min), XmNxrtYAxisMax,
                  XrtFloatToArgVal(y->max), XmNxrtDataStyles, G_panner_styles, NULL);
    XYL_PP_FIRE(pp_main_graph_data);
    XtVaSetValues(G_graph, XmNxrtData, G_data, NULL);
    XYL_PP_FIRE(pp_panner_data);
    // The panner holds the same data in both slots, so an unload has to clear both before
    // destroying it.
    XtVaSetValues(G_panner, XmNxrtData, G_panner_data, XmNxrtData2, G_panner_data, NULL);
    if (!s_enter_added && G_cur_pane->form) {
        XtAddEventHandler(G_cur_pane->form, EnterWindowMask, False, events_enter_handler, nullptr);
        s_enter_added = true;
    }
    scroll_update_scrollbar(G_x_axis);
    scroll_update_scrollbar(G_y_axis);
    scale_update_scalebar(G_x_axis);
    scale_update_scalebar(G_y_axis);
    if (plotShell)
        s_clear_menu(plotShell->plotIntervalMenu, 0);
    // The first two entries of the bookmark menu are kept; the interval menu above is emptied from
    // entry 0.
    s_clear_menu(mainShell->mainBookmarkM, 2);
    etable_clear();
}

void s_set_tracefile_path(const char *path)
{
    char buf[1024];
    // A path that cannot be resolved is stored as an empty string, so G_tracefile_path is not null
    // after a load.
    if (pathutil_get_path(path, buf) != 0)
        buf[0] = '\0';
    // The previous string was already deleted in load_free_event_data, so nothing is lost by
    // overwriting the pointer.
    G_tracefile_path = new char[std::strlen(buf) + 1];
    std::strcpy(G_tracefile_path, buf);
}

void s_clear_menu(Widget menu, int first)
{
    if (!menu)
        return;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &n, NULL);
    // Destroy from a copy: the list changes as children go.
    std::vector<Widget> doomed;
    // A negative first counts as 0, and one at or past the number of children destroys nothing.
    for (Cardinal i = first < 0 ? 0 : (Cardinal)first; i < n; i++)
        doomed.push_back(children[i]);
    for (Widget c : doomed)
        XtDestroyWidget(c);
}

// The watch cursor on the open-file dialog's shell and the main shell while
// the library parses (it takes seconds on a large trace).
void s_watch(bool on)
{
    Widget shells[2] = {openFileShell ? openFileShell->openFileShell : nullptr,
                        mainShell ? mainShell->mainShell : nullptr};
    for (Widget s : shells) {
        // A shell has no X window until it is realized, and the cursor calls need one.
        if (!s || !XtIsRealized(s))
            continue;
        if (on)
            XDefineCursor(XtDisplay(s), XtWindow(s), cursor_watch());
        else
            XUndefineCursor(XtDisplay(s), XtWindow(s));
        // The parse that follows keeps the event loop from running, so without a flush the cursor
        // request would wait in the output buffer until the parse was over.
        XFlush(XtDisplay(s));
    }
}

}  // namespace
