// select_xfixture.cpp: a trace loaded onto the timeline by the viewer's own
// start-up and load, for the selection's X tests (see select_xfixture.h).
#include "select_xfixture.h"

#include <Xrt/Graph.h>
#include <Xrt/Table.h>

#include <vector>

#include "etable.h"
#include "init.h"
#include "load.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

bool s_started = false;

// Start-up as the program runs it: the windows, the command line, the
// realized timeline window and the deferred set-up (actions and
// translations on the graphs).
void s_start()
{
    if (s_started)
        return;
    build_windows();
    XtAppContext app = XtWidgetToApplicationContext(mainShell->mainShell);
    G_app_context = app;
    static char arg0[] = "xylview";
    static char *argv[] = {arg0, nullptr};
    init_xylview(app, 1, argv);
    xt_show(mainShell->mainShell);
    init_deferred(app, 1, argv);
    XtUnmanageChild(openFileShell->openFileFSB);  // no trace named: it asks for one
    xt_pump();
    s_started = true;
}

} // namespace

void sel_unload()
{
    if (G_tfp)
        load_unload_tracefile();
    xt_pump();
}

bool sel_load(const std::string &path, int start_vid)
{
    s_start();
    G_start_vid = start_vid;
    std::vector<char> p(path.begin(), path.end());
    p.push_back('\0');
    load_tracefile(p.data(), nullptr, nullptr);
    xt_pump();
    return G_tfp != nullptr;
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
