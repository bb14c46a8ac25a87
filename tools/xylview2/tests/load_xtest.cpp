// X tests of loading a trace onto the timeline and of the viewport: the
// model and the graph resources after a load of merged xylgen jobs, the
// panner outline, the titles, a refused load that changes nothing, a second
// load that resets the model and the menus, the memory of a reload; a
// button-2 band made with XTest on the timeline, the panner rectangle that
// follows it, a click that centres and warps the pointer, and pixel probes
// of drawn events. Screenshots go to the artifacts folder.
#include <gtest/gtest.h>

#include <X11/IntrinsicP.h>
#include <X11/Xlib.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>
#include <Xrt/Graph.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "auto_code.h"
#include "axis.h"
#include "fixture.h"
#include "load.h"
#include "pan.h"
#include "scale.h"
#include "scroll.h"
#include "probepoint_ctl.h"
#include "status.h"
#include "zoom.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "table.h"
#include "xylview_globals.h"

using namespace xylu_fixture;

namespace {

const char *k_fallback[] = {"*waitForWm: False", "*wmTimeout: 10", nullptr};

// The graphs' button-2 band, as start-up binds it.
const char *k_band =
    "<Btn2Down>:\tModifyStart(Zoom)\n<Btn2Motion>:\tZoomUpdate()\n<Btn2Up>:\tModifyEnd(Zoom)";

void show_windows()
{
    static bool done = false;
    xt_app(k_fallback);
    build_windows();
    if (done)
        return;
    done = true;
    XtOverrideTranslations(mainShell->mainTimelineGraph, XtParseTranslationTable(k_band));
    XtOverrideTranslations(mainShell->mainPannerGraph, XtParseTranslationTable(k_band));
    XtVaSetValues(mainShell->mainShell, XmNwidth, 1000, XmNheight, 700, XmNallowShellResize, False,
                  nullptr);
    xt_show(mainShell->mainShell, 0, 0);
    XtRealizeWidget(plotShell->plotShell);
    xt_pump();
}

// A merged job in its own folder, kept for the process.
std::string merged(const std::vector<std::string> &args, const std::string &name)
{
    static temp_dir *dir = new temp_dir;
    merge_options o;
    o.name = name;
    merged_trace m = merge_job(dir->file(name + ".d"), args, o);
    EXPECT_TRUE(m.ok) << m.error;
    return m.path;
}

std::string small_trace()
{
    return merged({"--seed", "3", "--ranks", "4", "--events", "400", "--idle-ns", "0"}, "small.xyl");
}

void load(const std::string &path)
{
    std::string p = path;
    load_tracefile(p.data(), nullptr, nullptr);
    xt_pump();
}

long vm_kb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

TEST(Load, ModelResourcesPannerAndTitles)
{
    show_windows();
    std::string path = small_trace();
    load(path);
    ASSERT_NE(G_tfp, nullptr);
    int P = xylu_tracefile_probe_count(G_tfp);
    ASSERT_NE(G_data, nullptr);
    EXPECT_EQ(XrtDataKind(G_data), XRT_DATA_GENERAL);
    ASSERT_EQ(XrtDataNSets(G_data), P);
    for (int i = 0; i < P; i++)
        EXPECT_EQ(XrtDataNPoints(G_data, i), xylu_probe_event_count(xylu_probe_by_index(G_tfp, i)));
    EXPECT_EQ(G_cur_evt, xylu_event_by_index(G_tfp, 0));
    EXPECT_EQ(G_smooth_scroll, xylu_tracefile_event_count(G_tfp) <= 10000 ? 1 : 0);
    EXPECT_EQ(G_cur_pane, &G_panes[0]);
    EXPECT_EQ(G_graph, mainShell->mainTimelineGraph);
    EXPECT_EQ(G_panner, mainShell->mainPannerGraph);
    EXPECT_NE(G_datafields, nullptr);
    // The graph shows the whole trace.
    Widget g = mainShell->mainTimelineGraph;
    EXPECT_EQ(xt_get_float(g, "xrtXAxisMin"), 0.0f);
    EXPECT_EQ(xt_get_float(g, "xrtXAxisMax"), (float)xylu_tracefile_elapsed_time(G_tfp));
    EXPECT_EQ(xt_get_float(g, "xrtYAxisMin"), 0.5f);
    EXPECT_EQ(xt_get_float(g, "xrtYAxisMax"), (float)xylu_tracefile_max_vid(G_tfp) + 0.5f);
    EXPECT_EQ(xt_get_float(g, "xrtY2AxisMax"), xt_get_float(g, "xrtYAxisMax"));
    EXPECT_EQ(xt_get_ptr(g, "xrtData"), (XtPointer)G_data);
    EXPECT_EQ(xt_get_int(g, "xrtYOriginPlacement"), XRT_ORIGIN_MIN);
    auto **styles = (XrtDataStyle **)xt_get_ptr(g, "xrtDataStyles");
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(XrtDataStylesCount(styles), P);
    EXPECT_EQ(styles[0]->point, XRT_POINT_DOT);
    EXPECT_EQ(styles[0]->psize, 7);
    // The panner: the whole trace and a closed rectangle over it.
    Widget pn = mainShell->mainPannerGraph;
    EXPECT_EQ(xt_get_ptr(pn, "xrtData2"), (XtPointer)G_panner_data);
    ASSERT_EQ(XrtDataNPoints(G_panner_data, 0), 5);
    EXPECT_EQ(XrtDataGetX(G_panner_data, 0, 4), XrtDataGetX(G_panner_data, 0, 0));
    EXPECT_EQ(XrtDataGetY(G_panner_data, 0, 4), XrtDataGetY(G_panner_data, 0, 0));
    EXPECT_EQ(XrtDataGetX(G_panner_data, 0, 1), (float)G_x_axis->max);
    EXPECT_EQ(XrtDataGetY(G_panner_data, 0, 2), (float)G_y_axis->max);
    // Scrollbars and scales in line.
    EXPECT_EQ(xt_get_int(mainShell->mainXScrollbar, XmNmaximum), 200);
    EXPECT_EQ(xt_get_int(mainShell->mainXScrollbar, XmNsliderSize), 200);
    EXPECT_EQ(xt_get_int(mainShell->mainXScale, XmNvalue), 10);
    EXPECT_EQ(xt_get_int(mainShell->mainYScale, XmNvalue), 1);
    // Titles with the file's base name.
    EXPECT_EQ(xt_get_string(mainShell->mainShell, XmNtitle), "XYLView 2.0 Timeline - small.xyl");
    EXPECT_EQ(xt_get_string(plotShell->plotShell, XmNtitle), "XYLView 2.0 Plot - small.xyl");
    EXPECT_STREQ(G_tracefile_path, path.c_str());

    // Pixel probes: the pixel of an event differs from the graph's
    // background, a row with no event in an empty stretch does not.
    xt_pump();
    Pixel bg = 0;
    XtVaGetValues(g, XmNbackground, &bg, nullptr);
    XColor c{};
    c.pixel = bg;
    XQueryColor(XtDisplay(g), DefaultColormapOfScreen(XtScreen(g)), &c);
    uint32_t bgrgb = ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
    int drawn = 0;
    for (int e = 0; e < xylu_tracefile_event_count(G_tfp); e += 97) {
        const xylu_event *ev = xylu_event_by_index(G_tfp, e);
        XrtMapResult r{};
        ASSERT_TRUE(XrtUnmap(g, XRT_DATASET1, xylu_event_time(ev), xylu_event_vid(ev), &r));
        drawn += xt_pixel(g, r.pix_x, r.pix_y) != bgrgb;
    }
    EXPECT_GT(drawn, 0);
    int samples = (xylu_tracefile_event_count(G_tfp) + 96) / 97;
    EXPECT_EQ(drawn, samples);
    xt_screenshot(mainShell->mainShell, "load-small");
}

TEST(Load, RefusedLoadChangesNothing)
{
    show_windows();
    load(small_trace());
    xylu_tracefile *tf = G_tfp;
    XrtData *data = G_data;
    yv_axis_t *x = G_x_axis;
    temp_dir d;
    hand_trace t;
    t.merge_info = false;
    t.probes = {probe_of("p")};
    t.events = {event_of(0, 1, 0)};
    ASSERT_TRUE(write_hand_trace(d.file("unmerged.xyl"), t));
    load(d.file("unmerged.xyl"));
    EXPECT_EQ(G_tfp, tf);
    EXPECT_EQ(G_data, data);
    EXPECT_EQ(G_x_axis, x);
    EXPECT_EQ(xt_get_ptr(mainShell->mainTimelineGraph, "xrtData"), (XtPointer)data);
    EXPECT_TRUE(XtIsManaged(fileMsgShell->fileMB));
    EXPECT_EQ(xt_get_xmstring(fileMsgShell->fileMB_message_label, XmNlabelString),
              "Run xylmerge first, then reload");
    XtUnmanageChild(fileMsgShell->fileMB);
    write_file(d.file("junk.xyl"), "not a trace at all");
    load(d.file("junk.xyl"));
    EXPECT_EQ(G_tfp, tf);
    EXPECT_EQ(xt_get_xmstring(fileMsgShell->fileMB_message_label, XmNlabelString),
              "Can not load file, check and reload");
    EXPECT_EQ(xt_get_string(mainShell->mainShell, XmNtitle), "XYLView 2.0 Timeline - small.xyl");
}

TEST(Load, FromTheOpenFileDialog)
{
    show_windows();
    // A failed load leaves the dialog to the dialog and the message box.
    XtManageChild(openFileShell->openFileFSB);
    temp_dir d;
    write_file(d.file("junk.xyl"), "junk");
    load(d.file("junk.xyl"));
    EXPECT_TRUE(XtIsManaged(openFileShell->openFileFSB));
    EXPECT_FALSE(status_shown());
    EXPECT_TRUE(XtIsManaged(fileMsgShell->fileMB));
    XtUnmanageChild(fileMsgShell->fileMB);
    // A good one hides the dialog and shows the status popup, which the
    // caller takes down after the load.
    load(small_trace());
    EXPECT_NE(G_tfp, nullptr);
    EXPECT_FALSE(XtIsManaged(openFileShell->openFileFSB));
    EXPECT_TRUE(status_shown());
    status_hide(statusShell->statusFrame);
}

TEST(Load, SecondLoadResetsModelAndMenus)
{
    show_windows();
    load(small_trace());
    // Bookmark entries and plot menu entries of the first trace.
    for (const char *n : {"bm1", "bm2"})
        XtManageChild(XmCreatePushButton(mainShell->mainBookmarkM, (char *)n, nullptr, 0));
    XtManageChild(XmCreatePushButton(plotShell->plotIntervalMenu, (char *)"iv1", nullptr, 0));
    G_x_axis->view_max = G_x_axis->max / 2;  // a zoomed view
    std::string other =
        merged({"--seed", "5", "--ranks", "2", "--events", "300", "--idle-ns", "0"}, "other.xyl");
    load(other);
    ASSERT_NE(G_tfp, nullptr);
    EXPECT_EQ(xylu_tracefile_pathname(G_tfp), other);
    Cardinal n = 0;
    XtVaGetValues(mainShell->mainBookmarkM, XmNnumChildren, &n, nullptr);
    EXPECT_EQ(n, 2u);
    XtVaGetValues(plotShell->plotIntervalMenu, XmNnumChildren, &n, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(G_x_axis->view_max, G_x_axis->max);
    EXPECT_EQ(XrtDataNSets(G_data), xylu_tracefile_probe_count(G_tfp));
    EXPECT_EQ(xt_get_string(mainShell->mainShell, XmNtitle), "XYLView 2.0 Timeline - other.xyl");
    EXPECT_EQ(xt_get_string(plotShell->plotShell, XmNtitle), "XYLView 2.0 Plot - other.xyl");
    EXPECT_EQ(G_y_axis->max, xylu_tracefile_max_vid(G_tfp) + 0.5);
    // One record per begin/end pair of the trace shown, none kept from the first.
    EXPECT_EQ(yv_table_count, xylu_pairs_count());
    // Navigating the new trace: Next by cpu from event 0 to the end.
    int steps = 0;
    for (const xylu_event *e = G_cur_evt; e && steps <= xylu_tracefile_event_count(G_tfp);
         e = xylu_next_event_by_cpu(G_tfp, e))
        steps++;
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, xylu_tracefile_event_count(G_tfp));
}

// Two million events: the model and the trace are far larger than what the
// process keeps of its thread stacks and heap between loads.
TEST(Load, ReloadingALargeTraceReturnsItsMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in quarantine";
#endif
    show_windows();
    std::string big =
        merged({"--seed", "9", "--ranks", "16", "--events", "125000", "--idle-ns", "0"}, "big.xyl");
    load(big);
    ASSERT_NE(G_tfp, nullptr);
    long first = vm_kb("VmRSS:");
    xt_screenshot(mainShell->mainShell, "load-large");
    long after = 0;
    for (int i = 0; i < 3; i++) {
        load(big);
        after = vm_kb("VmRSS:");
    }
    EXPECT_LE(after, first + first / 20) << first << " kB, then " << after << " kB";
}

TEST(Load, ProbePointsFireInTheLoadsOrder)
{
    show_windows();
    std::string path = small_trace();
    xyl_ppctl_attach();
    xyl_ppctl_clear();
    load(path);
    zoom_update_zoom();
    xyl_ppctl_detach();
    std::vector<std::string> fired;
    char buf[64];
    for (int i = 0; i < xyl_ppctl_count(); i++) {
        std::string n = xyl_ppctl_name(i, buf, sizeof buf);
        // The selection's and the event table's own points are theirs to test.
        const char *attrs = xyl_ppctl_firing(i)->pp->attrs;
        if (std::strstr(attrs, ";file select.cpp;") || std::strstr(attrs, ";file etable.cpp;"))
            continue;
        if (n.rfind("status_", 0) != 0 && n.rfind("xmisc_", 0) != 0)
            fired.push_back(n);
    }
    const std::vector<std::string> want = {
        "yv_load_tracefile_begin", "yv_load_done_xylu_load", "yv_load_create_viewer_data",
        "data_alloc_begin", "data_alloc_end", "fill_data_begin", "fill_data_end",
        "data_copy_begin", "data_copy_end", "yv_load_create_panner_data",
        "yv_load_styles_create_viewer_datastyles", "yv_load_etable_init", "yv_load_select_viewer",
        "setting_main_graph_props", "setting_panner_graph_props", "setting_main_graph_data",
        "setting_panner_data", "zoom_update_zoom_part2"};
    EXPECT_EQ(fired, want);
    // Their keys.
    for (int i = 0; i < xyl_ppctl_count(); i++) {
        const char *attrs = xyl_ppctl_firing(i)->pp->attrs;
        std::string n = xyl_ppctl_name(i, buf, sizeof buf);
        if (n.rfind("data_", 0) == 0 || n.rfind("fill_", 0) == 0) {
            EXPECT_NE(std::strstr(attrs, ";keys xylview,fill;"), nullptr) << attrs;
        } else if (n == "zoom_update_zoom_part2") {
            EXPECT_NE(std::strstr(attrs, ";keys xylview,zoom;"), nullptr) << attrs;
        } else if (n.rfind("yv_", 0) == 0 || n.rfind("setting_", 0) == 0) {
            EXPECT_NE(std::strstr(attrs, ";keys xylview,load;"), nullptr) << attrs;
        }
    }
}

// The pixel of a data point on the timeline graph.
void pixel_of(double x, double y, int *px, int *py)
{
    XrtMapResult r{};
    ASSERT_TRUE(XrtUnmap(mainShell->mainTimelineGraph, XRT_DATASET1, x, y, &r));
    *px = r.pix_x;
    *py = r.pix_y;
}

TEST(Viewport, BandOnTheTimelineZoomsAndThePannerFollows)
{
    show_windows();
    load(small_trace());
    Widget g = mainShell->mainTimelineGraph;
    double xmax = G_x_axis->max;
    int x0, y0, x1, y1;
    pixel_of(xmax * 0.25, 1.0, &x0, &y0);
    pixel_of(xmax * 0.5, 3.0, &x1, &y1);
    ASSERT_TRUE(xt_drag(g, x0, y0, x1, y1, 2));
    xt_pump();
    EXPECT_NEAR(G_x_axis->view_min, xmax * 0.25, xmax * 0.01);
    EXPECT_NEAR(G_x_axis->view_max, xmax * 0.5, xmax * 0.01);
    EXPECT_NEAR(G_y_axis->view_min, 1.0, 0.05);
    EXPECT_NEAR(G_y_axis->view_max, 3.0, 0.05);
    EXPECT_EQ(xt_get_float(g, "xrtXAxisMin"), (float)G_x_axis->view_min);
    EXPECT_EQ(xt_get_float(g, "xrtYAxisMax"), (float)G_y_axis->view_max);
    // The panner rectangle is the view window, shown.
    EXPECT_EQ(XrtDataGetDisplay(G_panner_data, 0), XRT_DISPLAY_SHOW);
    EXPECT_EQ(XrtDataGetX(G_panner_data, 0, 0), (float)G_x_axis->view_min);
    EXPECT_EQ(XrtDataGetX(G_panner_data, 0, 2), (float)G_x_axis->view_max);
    EXPECT_EQ(XrtDataGetY(G_panner_data, 0, 0), (float)G_y_axis->view_min);
    EXPECT_EQ(XrtDataGetY(G_panner_data, 0, 2), (float)G_y_axis->view_max);
    // Scrollbar and scale moved with it.
    EXPECT_GT(xt_get_int(mainShell->mainXScrollbar, XmNmaximum), 200 - 1);
    EXPECT_EQ(xt_get_int(mainShell->mainXScale, XmNvalue), G_x_axis->scale_value);
    EXPECT_GT(G_x_axis->scale_value, 10);
    xt_screenshot(mainShell->mainShell, "viewport-band");
    // A band on the panner refused outside the graph area keeps the
    // rectangle shown.
    Widget pn = mainShell->mainPannerGraph;
    ASSERT_TRUE(xt_drag(pn, 1, 1, 2, 2, 2));
    xt_pump();
    EXPECT_EQ(XrtDataGetDisplay(G_panner_data, 0), XRT_DISPLAY_SHOW);
}

TEST(Viewport, ClickCentresAndWarpsThePointer)
{
    show_windows();
    load(small_trace());
    Widget g = mainShell->mainTimelineGraph;
    // Zoom in first with the time scale, so that a click has room to move.
    G_x_axis->view_min = G_x_axis->max * 0.4;
    G_x_axis->view_max = G_x_axis->max * 0.6;
    int px, py;
    pixel_of(G_x_axis->max * 0.45, 2.0, &px, &py);
    double width = G_x_axis->view_max - G_x_axis->view_min;
    ASSERT_TRUE(xt_click(g, px, py, 2));
    xt_pump();
    EXPECT_NEAR(G_x_axis->view_max - G_x_axis->view_min, width, width * 1e-6);
    EXPECT_NEAR((G_x_axis->view_min + G_x_axis->view_max) / 2, G_x_axis->max * 0.45,
                G_x_axis->max * 0.005);
    // The pointer is in the middle of the view window.
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(XtDisplay(g), XtWindow(g), &root, &child, &rx, &ry, &wx, &wy, &mask);
    int cx, cy, ex, ey;
    pixel_of(G_x_axis->view_min, G_y_axis->view_min, &cx, &cy);
    pixel_of(G_x_axis->view_max, G_y_axis->view_max, &ex, &ey);
    EXPECT_NEAR(wx, (cx + ex) / 2, 2);
    EXPECT_NEAR(wy, (cy + ey) / 2, 2);
}

TEST(Viewport, ScalesAndScrollbarsByReason)
{
    show_windows();
    load(small_trace());
    ASSERT_EQ(G_smooth_scroll, 1);
    Widget g = mainShell->mainTimelineGraph;
    double max = G_x_axis->max;
    // The time scale at 20: a tenth of the trace, centred; the scrollbar
    // and the panner follow.
    scale_scalebar_changed('x', XmCR_VALUE_CHANGED, 20);
    xt_pump();
    EXPECT_NEAR(G_x_axis->view_max - G_x_axis->view_min, max / 10, max * 1e-9);
    EXPECT_NEAR(G_x_axis->view_min, max * 0.45, max * 1e-9);
    EXPECT_EQ(xt_get_float(g, "xrtXAxisMax"), (float)G_x_axis->view_max);
    EXPECT_EQ(xt_get_int(mainShell->mainXScrollbar, XmNmaximum), G_x_axis->sb_maximum);
    EXPECT_EQ(xt_get_int(mainShell->mainXScrollbar, XmNsliderSize), G_x_axis->sb_slider);
    EXPECT_EQ(XrtDataGetX(G_panner_data, 0, 0), (float)G_x_axis->view_min);
    // A drag applies while smooth scrolling is on, not when it is off;
    // other reasons never.
    int end = G_x_axis->sb_maximum - G_x_axis->sb_slider;
    G_smooth_scroll = 0;
    scroll_scrollbar_changed('x', XmCR_DRAG, end);
    EXPECT_NEAR(G_x_axis->view_min, max * 0.45, max * 1e-9);
    scroll_scrollbar_changed('x', XmCR_ACTIVATE, end);
    EXPECT_NEAR(G_x_axis->view_min, max * 0.45, max * 1e-9);
    G_smooth_scroll = 1;
    scroll_scrollbar_changed('x', XmCR_DRAG, end);
    EXPECT_EQ(G_x_axis->view_max, max);  // at the right end: on the maximum
    EXPECT_EQ(xt_get_float(g, "xrtXAxisMax"), (float)max);
    // The thread scale to one row: a tick and a number on every row.
    int rows = (int)G_y_axis->range;
    scale_scalebar_changed('y', XmCR_VALUE_CHANGED, rows);
    xt_pump();
    EXPECT_DOUBLE_EQ(G_y_axis->view_max - G_y_axis->view_min, 1.0);
    EXPECT_FALSE(xt_get_bool(g, "xrtYTickUseDefault"));
    EXPECT_FALSE(xt_get_bool(g, "xrtY2NumUseDefault"));
    EXPECT_EQ(xt_get_float(g, "xrtYTick"), 1.0f);
    scale_scalebar_changed('y', XmCR_VALUE_CHANGED, 1);
    EXPECT_TRUE(xt_get_bool(g, "xrtYTickUseDefault"));
    xt_screenshot(mainShell->mainShell, "viewport-scales");
}

// Drags the slider of the vid scrollbar (its largest value on top) with
// XTest from its middle to well past one end.
bool drag_vid_slider(bool to_top)
{
    Widget sb = mainShell->mainYScrollbar;
    XtRect r = xt_geometry(sb);
    int value = 0, slider = 0, maximum = 0;
    XtVaGetValues(sb, XmNvalue, &value, XmNsliderSize, &slider, XmNmaximum, &maximum, nullptr);
    int arrow = r.width;  // the arrows are as high as the bar is wide
    double from_top = 1.0 - (value + slider / 2.0) / maximum;
    int y = arrow + (int)((r.height - 2 * arrow) * from_top);
    return xt_drag(sb, r.width / 2, y, r.width / 2, to_top ? -200 : r.height + 200);
}

// The vid scrollbar counts from the axis minimum: dragged to either end,
// a window of one row shows exactly the first or the last row, never half
// a row or a row outside the axis, with the rows from 1 and with -z (from
// 0); the scrollbar and the panner rectangle stay with it.
TEST(Viewport, VidScrollbarEndsShowTheFirstAndLastRow)
{
    show_windows();
    struct {
        int start_vid;
        const char *name;
    } const cases[] = {{0, "viewport-vid-scrollbar"}, {1, "viewport-vid-scrollbar-z"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        G_start_vid = c.start_vid;
        load(small_trace());
        yv_axis_t *y = G_y_axis;
        double lo = c.start_vid == 1 ? -0.5 : 0.5;
        ASSERT_EQ(y->min, lo);
        int rows = (int)y->range;
        ASSERT_GE(rows, 4);
        scale_scalebar_changed('y', XmCR_VALUE_CHANGED, rows);
        xt_pump();
        ASSERT_DOUBLE_EQ(y->view_max - y->view_min, 1.0);
        for (bool top : {true, false}) {
            ASSERT_TRUE(drag_vid_slider(top));
            xt_pump();
            double want_min = top ? y->max - 1.0 : y->min, want_max = top ? y->max : y->min + 1.0;
            EXPECT_DOUBLE_EQ(y->view_min, want_min) << (top ? "top" : "bottom");
            EXPECT_DOUBLE_EQ(y->view_max, want_max) << (top ? "top" : "bottom");
            Widget g = mainShell->mainTimelineGraph;
            EXPECT_EQ(xt_get_float(g, "xrtYAxisMin"), (float)want_min);
            EXPECT_EQ(xt_get_float(g, "xrtYAxisMax"), (float)want_max);
            EXPECT_EQ(xt_get_float(g, "xrtY2AxisMin"), (float)want_min);
            int value = xt_get_int(mainShell->mainYScrollbar, XmNvalue);
            int slider = xt_get_int(mainShell->mainYScrollbar, XmNsliderSize);
            int maximum = xt_get_int(mainShell->mainYScrollbar, XmNmaximum);
            EXPECT_EQ(value, top ? maximum - slider : 0);
            // The panner rectangle is the window, inside the panner's axes.
            EXPECT_EQ(XrtDataGetY(G_panner_data, 0, 0), (float)want_min);
            EXPECT_EQ(XrtDataGetY(G_panner_data, 0, 2), (float)want_max);
            XrtMapResult edge{};
            ASSERT_TRUE(XrtUnmap(mainShell->mainPannerGraph, XRT_DATASET2, G_x_axis->min,
                                 top ? y->max : y->min, &edge));
            EXPECT_EQ(top ? G_pan_end.ypix : G_pan_begin.ypix, edge.pix_y);
            xt_screenshot(mainShell->mainShell, std::string(c.name) + (top ? "-top" : "-bottom"));
        }
    }
    G_start_vid = 0;
}

// Sizes from one pixel to past the screen, for both windows, with a trace
// loaded: through the shells' own resources (what the application asks
// for) and through another client resizing their windows (what a window
// manager or xdotool does); then the panner and the event table alone at
// one pixel. The default error handler ends the process on any X error
// (a BadAlloc of a pixmap, say), so getting through is the test; the
// graphs must still hold their size and draw.
TEST(Viewport, EverySizeOfBothWindowsKeepsTheViewer)
{
    show_windows();
    load(small_trace());
    ASSERT_NE(G_tfp, nullptr);
    XtPopup(plotShell->plotShell, XtGrabNone);
    xt_pump();
    Display *other = XOpenDisplay(DisplayString(XtDisplay(mainShell->mainShell)));
    ASSERT_NE(other, nullptr);
    const struct { int w, h; } sizes[] = {{1, 1}, {50, 20}, {200, 50}, {400, 300}, {3000, 2000}};
    Widget shells[] = {mainShell->mainShell, plotShell->plotShell};
    for (Widget shell : shells) {
        XtVaSetValues(shell, XmNallowShellResize, True, nullptr);
        for (auto sz : sizes) {
            XtVaSetValues(shell, XmNwidth, sz.w, XmNheight, sz.h, nullptr);
            xt_pump();
            EXPECT_EQ(xt_get_dim(shell, XmNwidth), sz.w) << XtName(shell);
            EXPECT_EQ(xt_get_dim(shell, XmNheight), sz.h) << XtName(shell);
            std::string name = std::string("resize-") + XtName(shell) + "-" + std::to_string(sz.w) + "x" +
                               std::to_string(sz.h);
            if (sz.w == 200 || sz.w == 400)
                xt_screenshot(shell, name);
            // The other client asks for the size turned a quarter, so that
            // the shell's window really changes.
            XResizeWindow(other, XtWindow(shell), (unsigned)sz.h, (unsigned)sz.w);
            XSync(other, False);
            xt_pump();
            EXPECT_EQ(xt_get_dim(shell, XmNwidth), sz.h) << XtName(shell);
            EXPECT_EQ(xt_get_dim(shell, XmNheight), sz.w) << XtName(shell);
        }
    }
    XCloseDisplay(other);
    for (Widget w : {mainShell->mainPannerGraph, mainShell->mainDetailTable}) {
        XtVaSetValues(w, XmNwidth, 1, XmNheight, 1, nullptr);
        xt_pump();
        XtResizeWidget(w, 1, 1, 0);
        xt_pump();
    }
    // Back to the test's size, laid out afresh: the timeline, the panner and
    // the event table draw again.
    XtPopdown(plotShell->plotShell);
    XtVaSetValues(mainShell->mainShell, XmNwidth, 900, XmNheight, 650, nullptr);
    xt_pump();
    XtVaSetValues(mainShell->mainShell, XmNwidth, 1000, XmNheight, 700, nullptr);
    xt_pump();
    EXPECT_GT(xt_get_dim(mainShell->mainTimelineGraph, XmNwidth), 100);
    EXPECT_GT(xt_get_dim(mainShell->mainPannerGraph, XmNwidth), 100);
    xt_screenshot(mainShell->mainShell, "resize-back");
    XtVaSetValues(mainShell->mainShell, XmNallowShellResize, False, nullptr);
}

TEST(Viewport, NothingWithoutATrace)
{
    show_windows();
    ASSERT_EQ(G_tfp, nullptr);
    XrtModifyCallbackStruct cbs{};
    cbs.reason = XRT_REASON_MODIFY_START;
    cbs.doit = True;
    zoom_maingraph_do_zoom(mainShell->mainTimelineGraph, &cbs);
    EXPECT_FALSE(cbs.doit);
    pan_move_pan_begin(mainShell->mainPannerGraph, nullptr, nullptr, nullptr);
    EXPECT_EQ(G_pan_in_progress, 0);
}

}  // namespace
