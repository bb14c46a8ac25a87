// select_xfixture.cpp: a trace on the timeline for the selection's X tests
// (see select_xfixture.h).
#include "select_xfixture.h"

#include <Xrt/Graph.h>
#include <Xrt/Table.h>

#include <cstdlib>
#include <vector>

#include "axis.h"
#include "cursor.h"
#include "etable.h"
#include "navigate.h"
#include "probes.h"
#include "select.h"
#include "styles.h"
#include "timeline.h"
#include "viewport_calls.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

timeline_arrays_t s_arrays;
yv_axis_t s_x, s_y;
yv_pane_t s_pane;
XrtDataStyle **s_styles = nullptr;
bool s_actions_added = false;

XtActionsRec s_actions[] = {
    {(String) "select_pick_event", select_pick_event},
    {(String) "select_picktoggle_event", select_picktoggle_event},
};
// As start-up installs them: the Shift entry first, so that a Shift +
// release adds to the selection.
const char s_graph_translations[] =
    "Shift<Btn1Up>:\t\tselect_picktoggle_event()\n"
    "<Btn1Up>:\t\tselect_pick_event()";

void s_first_time()
{
    if (s_actions_added)
        return;
    build_windows();
    XtAppAddActions(G_app_context ? G_app_context : XtWidgetToApplicationContext(mainShell->mainShell),
                    s_actions, XtNumber(s_actions));
    XtOverrideTranslations(mainShell->mainTimelineGraph, XtParseTranslationTable(s_graph_translations));
    xt_show(mainShell->mainShell);
    s_actions_added = true;
}

} // namespace

void sel_unload()
{
    if (!G_tfp)
        return;
    select_free_event_data();
    // The Bookmarks menu keeps "Add Bookmark" and the separator.
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(mainShell->mainBookmarkM, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    std::vector<Widget> gone(kids + (n > 2 ? 2 : n), kids + n);
    for (Widget w : gone)
        XtDestroyWidget(w);
    xt_pump();
    XtVaSetValues(G_graph, XmNxrtData, nullptr, nullptr);
    XrtDataDestroy(G_data);
    G_data = nullptr;
    XrtDataStylesFree(s_styles);
    s_styles = nullptr;
    timeline_free(&s_arrays);
    delete G_datafields;
    G_datafields = nullptr;
    xylu_unload_tracefile(G_tfp);
    G_tfp = nullptr;
    G_cur_evt = nullptr;
    G_set_point_2_event = nullptr;
    G_event_2_point = nullptr;
    G_set_point_counter = nullptr;
}

bool sel_load(const std::string &path, int start_vid)
{
    s_first_time();
    sel_unload();
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(path.c_str()));
    if (!tf)
        return false;
    G_tfp = tf;
    G_start_vid = start_vid;
    if (!timeline_alloc(tf, &s_arrays))
        return false;
    timeline_fill(tf, start_vid, &s_arrays);
    G_data = XrtDataCreate(XRT_DATA_GENERAL, s_arrays.nprobes, 0);
    for (int i = 0; i < s_arrays.nprobes; i++) {
        XrtDataSetNPoints(G_data, i, s_arrays.counts[i]);
        XrtDataSetXValues(G_data, i, 0, s_arrays.counts[i], s_arrays.xdata[i]);
        XrtDataSetYValues(G_data, i, 0, s_arrays.counts[i], s_arrays.ydata[i]);
    }
    G_set_point_counter = s_arrays.counts;
    G_set_point_2_event = s_arrays.set_point_2_event;
    G_event_2_point = s_arrays.event_2_point;
    G_datafields = new yv_datafields_t(tf);
    G_graph = mainShell->mainTimelineGraph;
    s_x = {};
    s_y = {};
    timeline_axes(tf, start_vid, &s_x, &s_y);
    s_x.scrollbar = mainShell->mainXScrollbar;
    s_y.scrollbar = mainShell->mainYScrollbar;
    s_x.scale = mainShell->mainXScale;
    s_y.scale = mainShell->mainYScale;
    G_x_axis = &s_x;
    G_y_axis = &s_y;
    s_pane = {mainShell->mainGraphForm, G_graph, &s_y};
    G_cur_pane = &s_pane;
    s_styles = styles_make(s_arrays.nprobes, s_arrays.nprobes, 7);
    XtVaSetValues(G_graph, XmNxrtData, G_data, XmNxrtDataStyles, s_styles, nullptr);
    zoom_update_zoom();
    cursor_init();
    etable_init();
    etable_clear();
    navigate_init_navlist();
    select_init_selectionset();
    select_init_marker(0);
    select_event_by_evtptr(xylu_event_by_index(tf, 0));
    xt_pump();
    return true;
}

bool sel_event_pixel(int i, int *x, int *y)
{
    const xylu_event *e = xylu_event_by_index(G_tfp, i);
    if (!e)
        return false;
    XrtMapResult r = {};
    if (!XrtUnmap(G_graph, XRT_DATASET1, xylu_event_time(e), (double)(xylu_event_vid(e) - G_start_vid), &r))
        return false;
    *x = r.pix_x;
    *y = r.pix_y;
    return true;
}

std::string sel_cell(int row, int column)
{
    String s = XrtTblGetCellValue(etable_widget(), row, column);
    return s ? s : "";
}

int sel_rows()
{
    return xt_get_int(etable_widget(), XmNxrtTblNumRows);
}

int sel_column_width(int c)
{
    XrtTblContext ctx = {XRTTBL_ALL, c};
    XtVaSetValues(etable_widget(), XmNxrtTblContext, &ctx, nullptr);
    int w = -1;
    XtVaGetValues(etable_widget(), XmNxrtTblPixelWidthContext, &w, nullptr);
    return w;
}
