// X tests of the numbers on the graphs' axes as a user meets them: the
// timeline of the default xylgen job zoomed with the time scale to some
// 30 microseconds, and the scatter plot of the sample job's "compute"
// intervals, whose latencies all lie under a millisecond. The numbers are
// read from the graph's layout of its last drawing; screenshots go to the
// artifacts folder.
#include <gtest/gtest.h>

#include <Xm/Xm.h>
#include <Xrt/Graph.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "aspec.h"
#include "axis.h"
#include "collect.h"
#include "defs.h"
#include "fixture.h"
#include "graph_internal.h"
#include "intervals_fixture.h"
#include "load.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

const char *k_fallback[] = {"*waitForWm: False", "*wmTimeout: 10", nullptr};

// The graphs' button-2 band, as start-up binds it.
const char *k_band = "<Btn2Down>:\tModifyStart(Zoom)\n<Btn2Motion>:\tZoomUpdate()\n<Btn2Up>:\tModifyEnd(Zoom)";

void show_timeline()
{
    xt_app(k_fallback);
    build_windows();
    XtOverrideTranslations(mainShell->mainTimelineGraph, XtParseTranslationTable(k_band));
    XtVaSetValues(mainShell->mainShell, XmNwidth, 1000, XmNheight, 700, XmNallowShellResize, False, nullptr);
    xt_show(mainShell->mainShell, 0, 0);
    XtRealizeWidget(plotShell->plotShell);
    xt_pump();
}

std::vector<xrtk::AxisNumber> numbers(Widget graph, char axis)
{
    xt_pump();
    const xrtk::GraphModel *m = xrtk::graph_model_of(graph);
    if (!m)
        return {};
    return axis == 'x' ? m->x_numbers : axis == 'y' ? m->y_numbers : m->y2_numbers;
}

std::string joined(const std::vector<xrtk::AxisNumber> &v)
{
    std::string s;
    for (const xrtk::AxisNumber &n : v)
        s += (s.empty() ? "" : " ") + n.text;
    return s;
}

// The numbers of an axis as a user reads them: all different, in
// ascending order, and at least 4 pixels apart (x: side by side; y: one
// above the other).
void expect_readable(const std::vector<xrtk::AxisNumber> &v, bool horizontal)
{
    SCOPED_TRACE(joined(v));
    std::set<std::string> texts;
    for (size_t i = 0; i < v.size(); i++) {
        texts.insert(v[i].text);
        if (i == 0)
            continue;
        EXPECT_GT(std::strtod(v[i].text.c_str(), nullptr), std::strtod(v[i - 1].text.c_str(), nullptr));
        int gap = horizontal ? v[i].x - (v[i - 1].x + v[i - 1].w) : v[i - 1].y - (v[i].y + v[i].h);
        EXPECT_GE(gap, 4) << v[i].text;
    }
    EXPECT_EQ(texts.size(), v.size());
}

// The default job (5 000 events per rank on 4 ranks, a pause of 4.5 s in
// the middle): a band over the first events, then the time scale dragged
// near its right end. The time numbers have the decimals the 30 us window
// needs and stay apart; the vid numbers keep the precision 0 the window
// sets; nothing is numbered off the axes (no y2 number at all: its spacing
// is longer than any trace).
TEST(AxisLabels, TimelineZoomedToThirtyMicroseconds)
{
    show_timeline();
    static xylu_fixture::temp_dir dir;
    xylu_fixture::merged_trace m = xylu_fixture::merge_job(dir.file("job"), {});
    ASSERT_TRUE(m.ok) << m.error;
    std::string path = m.path;
    load_tracefile(&path[0], nullptr, nullptr);
    xt_pump();
    ASSERT_TRUE(G_tfp);
    ASSERT_GT(G_x_axis->max, 4500.0);
    Widget g = mainShell->mainTimelineGraph;

    // A band over the first events of the trace (its first hundredth).
    XrtMapResult a{}, b{};
    ASSERT_TRUE(XrtUnmap(g, XRT_DATASET1, G_x_axis->max * 0.001, G_y_axis->view_max - 0.2, &a));
    ASSERT_TRUE(XrtUnmap(g, XRT_DATASET1, G_x_axis->max * 0.005, G_y_axis->view_min + 0.2, &b));
    ASSERT_TRUE(xt_drag(g, a.pix_x, a.pix_y, b.pix_x, b.pix_y, 2));
    xt_pump();
    ASSERT_LT(G_x_axis->view_max - G_x_axis->view_min, G_x_axis->max * 0.02);

    // The time scale's slider dragged from where it is to near the right
    // end of its trough.
    Widget bar = xt_find(mainShell->mainXScale, "Scrollbar");
    ASSERT_TRUE(bar);
    XtRect r = xt_geometry(bar);
    int value = xt_get_int(mainShell->mainXScale, XmNvalue);
    int from = r.width * (value - 10) / 60 + 8;
    ASSERT_TRUE(xt_drag(bar, from, r.height / 2, r.width * 85 / 100, r.height / 2, 1));
    xt_pump();
    double width_us = (G_x_axis->view_max - G_x_axis->view_min) * 1000;
    EXPECT_GT(xt_get_int(mainShell->mainXScale, XmNvalue), 58) << width_us;
    EXPECT_GT(width_us, 10);
    EXPECT_LT(width_us, 60);
    EXPECT_EQ(xt_get_float(g, XmNxrtXAxisMax), (float)G_x_axis->view_max);
    xt_screenshot(mainShell->mainShell, "axis-timeline-30us");

    std::vector<xrtk::AxisNumber> x = numbers(g, 'x');
    EXPECT_GE(x.size(), 3u) << joined(x);
    expect_readable(x, true);
    float lo = xt_get_float(g, XmNxrtXAxisMin), hi = xt_get_float(g, XmNxrtXAxisMax);
    for (const xrtk::AxisNumber &n : x) {
        EXPECT_GE(n.value, lo - (hi - lo) / 1000) << n.text;
        EXPECT_LE(n.value, hi + (hi - lo) / 1000) << n.text;
    }
    std::vector<xrtk::AxisNumber> y = numbers(g, 'y');
    EXPECT_GE(y.size(), 2u);
    expect_readable(y, false);
    for (const xrtk::AxisNumber &n : y) {
        EXPECT_EQ(n.text.find('.'), std::string::npos) << n.text;
        EXPECT_GE(n.value, G_y_axis->view_min) << n.text;
        EXPECT_LE(n.value, G_y_axis->view_max) << n.text;
    }
    EXPECT_EQ(joined(numbers(g, '2')), "");
}

// The sample job's "compute" intervals from the sample configuration: the
// scatter plot's latency axis, under a millisecond, has several numbers.
TEST(AxisLabels, SubMillisecondScatterPlot)
{
    xt_app(k_fallback);
    build_windows();
    defs_init_setup();
    std::string error, trace = sample_trace(&error);
    ASSERT_FALSE(trace.empty()) << error;
    xt_show(plotShell->plotShell);
    const char *src = getenv("XYL_SOURCE_DIR");
    ASSERT_TRUE(src);
    ASSERT_EQ(defs_init_add_file((std::string(src) + "/examples/yvconfig/sample").c_str()), 0);
    ASSERT_TRUE(load_for_intervals(trace));
    yv_interval *compute = nullptr;
    for (yv_interval *iv = G_intervals; iv; iv = iv->next)
        if (iv->name && std::string(iv->name) == "compute")
            compute = iv;
    ASSERT_TRUE(compute);
    collect_activity(compute);
    ASSERT_TRUE(compute->dataset);
    xt_pump();
    Widget g = plotShell->plotGraph;
    const xrtk::GraphModel *m = xrtk::graph_model_of(g);
    ASSERT_TRUE(m);
    EXPECT_LT(m->y.max, 1.0);
    xt_screenshot(plotShell->plotShell, "axis-scatter-compute");
    std::vector<xrtk::AxisNumber> y = numbers(g, 'y');
    EXPECT_GE(y.size(), 3u) << joined(y);
    expect_readable(y, false);
    expect_readable(numbers(g, 'x'), true);
}

}  // namespace
