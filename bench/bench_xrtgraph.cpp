// bench_xrtgraph: drawing cost of the graph widget on data shaped like the
// viewer's timeline: 100 sets, x ascending, y on the integer rows 1 to 64
// with each set on 8 rows, points drawn in five shapes of size 7 without
// lines. Every figure is the best of 3, each timed from the change until
// the toolkit is idle and XSync returns. Prints "name: value unit" lines:
// first draw, zoom out to the whole x range, zoom in to a tenth, Expose,
// marker move, XrtPick and the PostScript size, with the points visited,
// markers drawn and the reduction and drawing milliseconds; then the worst
// case of every set on every row.
//
//   scripts/xvfb-test build/bench/bench_xrtgraph [--points N,...] [--no-worst]
#include "graph_internal.h"

#include <Xrt/Graph.h>
#include <X11/Shell.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Each call of run builds its data with make_data, creates one graph widget from it and takes that
// widget through the timed steps in turn, so the steps depend on the view the earlier ones left.
// best_of_3 does the timing, and its calls to idle on both sides of a change keep the work of one
// step out of the next. The helpers reach the display, shell and styles through globals, so main
// fills g_styles and realizes the shell before the first run.
const int k_sets = 100;
const double k_xmax = 1.0e6;

XtAppContext g_app;
Display *g_display;
Widget g_shell;

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processes events until none is pending after an XSync.
void idle()
{
    // Two quiet passes in a row are needed to stop; an X event found in between starts the count
    // again, since handling it may send requests that bring more events. Timers and other input
    // sources are neither run nor waited for.
    for (int quiet = 0; quiet < 2;) {
        XSync(g_display, False);
        if (XtAppPending(g_app) & XtIMXEvent) {
            while (XtAppPending(g_app) & XtIMXEvent)
                XtAppProcessEvent(g_app, XtIMXEvent);
            quiet = 0;
        } else {
            quiet++;
        }
    }
}

// Best of 3 of `change` followed by idle; `before` runs untimed first.
double best_of_3(const std::function<void()> &before, const std::function<void()> &change)
{
    double best = 1e300;
    for (int i = 0; i < 3; i++) {
        if (before)
            before();
        // Drains what before caused, so that its drawing is not charged to the change.
        idle();
        double t0 = now_ms();
        change();
        idle();
        best = std::min(best, now_ms() - t0);
    }
    return best;
}

XrtData *make_data(long points, bool worst)
{
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, k_sets, 0);
    // The fixed seed gives the same points on each run, so figures can be compared.
    std::mt19937 rng(42);
    // The division drops the remainder: 1000050 points give 10000 in each set.
    long n = points / k_sets;
    std::vector<float> x(n), y(n);
    for (int s = 0; s < k_sets; s++) {
        int rows[8];
        // Eight neighbouring rows, wrapped at 64: set 0 gets rows 1 to 8, set 9 rows 10 to 17, and
        // set 63 row 64 and then 1 to 7.
        for (int k = 0; k < 8; k++)
            rows[k] = ((s % 8) * 8 + k + s / 8) % 64 + 1;
        double step = k_xmax / n;
        for (long i = 0; i < n; i++) {
            // Each set is shifted by 0.37 of a step against the one before, and the jitter stays
            // below half a step. With n = 10000 the step is 100, so the last point of set 99 lies
            // near 1003600, beyond the axis maximum.
            x[i] = (float)(i * step + (s * 0.37 + (double)(rng() % 1000) * 0.0005) * step);
            // Both branches draw one random number, so the worst case has the same x values as the
            // normal one and differs only in y.
            y[i] = worst ? (float)(rng() % 64 + 1) : (float)rows[rng() % 8];
        }
        // A running maximum, so that x never falls within a set; equal neighbours may remain.
        for (long i = 1; i < n; i++)
            x[i] = std::max(x[i], x[i - 1]);
        XrtDataSetXValues(d, s, 0, (int)n, x.data());
        XrtDataSetYValues(d, s, 0, (int)n, y.data());
    }
    return d;
}

XrtDataStyle g_shapes[5] = {
    {XRT_LPAT_NONE, XRT_FPAT_NONE, "red", 0, XRT_POINT_DOT, "red", 7, 0, nullptr},
    {XRT_LPAT_NONE, XRT_FPAT_NONE, "blue", 0, XRT_POINT_BOX, "blue", 7, 0, nullptr},
    {XRT_LPAT_NONE, XRT_FPAT_NONE, "darkgreen", 0, XRT_POINT_TRI, "darkgreen", 7, 0, nullptr},
    {XRT_LPAT_NONE, XRT_FPAT_NONE, "orange", 0, XRT_POINT_DIAMOND, "orange", 7, 0, nullptr},
    {XRT_LPAT_NONE, XRT_FPAT_NONE, "purple", 0, XRT_POINT_STAR, "purple", 7, 0, nullptr},
};
// One slot more than there are sets, for the null pointer that ends the list.
XrtDataStyle *g_styles[k_sets + 1];
XrtDataStyle g_grid = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "grey", 1, XRT_POINT_NONE, "white", 0, 0, nullptr};
XrtDataStyle g_marker = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "red", 2, XRT_POINT_NONE, "red", 0, 0, nullptr};

Widget make_graph(XrtData *d)
{
    // The y limits leave half a row below row 1 and above row 64. The shell is already realized,
    // so creating the managed child also puts it on the screen.
    return XtVaCreateManagedWidget(
        "mainTimelineGraph", xtXrtGraphWidgetClass, g_shell, XmNxrtData, d, XmNxrtDataStyles, g_styles,
        XmNxrtXAxisMin, XrtFloatToArgVal(0), XmNxrtXAxisMax, XrtFloatToArgVal(k_xmax), XmNxrtYAxisMin,
        XrtFloatToArgVal(0.5), XmNxrtYAxisMax, XrtFloatToArgVal(64.5), XmNxrtYTick, XrtFloatToArgVal(1),
        XmNxrtYTickUseDefault, False, XmNxrtYNum, XrtFloatToArgVal(1), XmNxrtYNumUseDefault, False,
        XmNxrtYGridDataStyle, &g_grid, XmNxrtMarkerDataStyle, &g_marker, XmNxrtXMarkerMethod,
        XRT_MARKER_METHOD_VALUE, XmNxrtXMarkerShow, True, XmNxrtXMarker, XrtFloatToArgVal(k_xmax / 2), nullptr);
}

void set_x(Widget g, double lo, double hi)
{
    // Both limits go in one call, so the widget never sees a range with only one end changed.
    XtVaSetValues(g, XmNxrtXAxisMin, XrtFloatToArgVal(lo), XmNxrtXAxisMax, XrtFloatToArgVal(hi), nullptr);
}

// The counters are those left by the last repeat, while the time printed before them is that of
// the fastest.
void print_stats(const std::string &p, Widget g)
{
    xrtk::GraphStats st = xrtk::graph_stats(g);
    printf("%s_points_visited: %zu points\n", p.c_str(), st.draw.visited);
    printf("%s_markers_drawn: %zu markers\n", p.c_str(), st.draw.markers);
    printf("%s_rectangles_sent: %zu rectangles\n", p.c_str(), st.draw.rects);
    printf("%s_reduction: %.2f ms\n", p.c_str(), st.draw.reduce_ms);
    printf("%s_drawing: %.2f ms\n", p.c_str(), st.draw_ms);
}

void run(long points, bool worst)
{
    char name[64];
    // Names are cut to whole units: 500000 gives graph_500k and 2500000 gives graph_2M.
    snprintf(name, sizeof name, "graph_%s%s", points >= 1000000 ? (std::to_string(points / 1000000) + "M").c_str()
                                                                 : (std::to_string(points / 1000) + "k").c_str(),
             worst ? "_worst" : "");
    std::string p = name;
    XrtData *d = make_data(points, worst);
    Widget g = nullptr;
    // The widget of the third repeat is kept and serves all the later steps.
    double first = best_of_3(
        [&] {
            if (g)
                XtDestroyWidget(g);
            g = nullptr;
        },
        [&] { g = make_graph(d); });
    printf("%s_first_draw: %.1f ms\n", p.c_str(), first);
    print_stats(p + "_first", g);

    // The untimed part goes back to the middle tenth each time; otherwise the second and third
    // repeats would set a range already shown.
    double out = best_of_3([&] { set_x(g, 0.45 * k_xmax, 0.55 * k_xmax); }, [&] { set_x(g, 0, k_xmax); });
    printf("%s_zoom_out: %.1f ms\n", p.c_str(), out);
    print_stats(p + "_zoom_out", g);

    double in = best_of_3([&] { set_x(g, 0, k_xmax); }, [&] { set_x(g, 0.45 * k_xmax, 0.55 * k_xmax); });
    printf("%s_zoom_in: %.1f ms\n", p.c_str(), in);
    print_stats(p + "_zoom_in", g);

    // Zooming in left the middle tenth on view; the steps below measure the whole range.
    set_x(g, 0, k_xmax);
    idle();
    // Zero width and height reach to the window's edges, and True asks the server for an Expose
    // event.
    double expose =
        best_of_3(nullptr, [&] { XClearArea(g_display, XtWindow(g), 0, 0, 0, 0, True); });
    printf("%s_expose: %.3f ms\n", p.c_str(), expose);
    int step = 0;
    // The marker starts at 0.5 of the range and goes to 0.4, 0.5 and 0.6, so each repeat really
    // moves it.
    double marker = best_of_3(nullptr, [&] {
        XtVaSetValues(g, XmNxrtXMarker, XrtFloatToArgVal(k_xmax * (0.3 + 0.1 * (++step % 4))), nullptr);
    });
    printf("%s_marker_move: %.3f ms\n", p.c_str(), marker);

    Dimension w = 0, h = 0;
    XtVaGetValues(g, XmNwidth, &w, XmNheight, &h, nullptr);
    XrtPickResult r{};
    double pick = best_of_3(nullptr, [&] { XrtPick(g, XRT_DATASET1, w / 2, h / 2, &r, XRT_PICK_FOCUS_XY); });
    printf("%s_pick: %.3f ms\n", p.c_str(), pick);

    FILE *fp = tmpfile();
    char errbuf[XRT_PS_ERRBUF_SIZE] = "";
    double t0 = now_ms();
    XrtDrawPS(g, fp, errbuf, 1, 8.5, 11.0, 0.25, 1, 0.0, 1.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1);
    double ps_ms = now_ms() - t0;
    // The file began empty, so the position after writing is the size of the output.
    long bytes = ftell(fp);
    fclose(fp);
    size_t markers = xrtk::graph_stats(g).draw.markers;
    printf("%s_postscript: %.1f ms\n", p.c_str(), ps_ms);
    printf("%s_postscript_size: %ld bytes\n", p.c_str(), bytes);
    // 16 bytes for each marker plus 100 KiB: 1000 markers give 118400 bytes. It is printed for
    // comparison and not enforced here.
    printf("%s_postscript_budget: %zu bytes\n", p.c_str(), 16 * markers + 100 * 1024);
    fflush(stdout);
    // The widget was given d as its data, so it goes before d is destroyed.
    XtDestroyWidget(g);
    idle();
    XrtDataDestroy(d);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<long> sizes = {1000000, 10000000};
    bool worst = true;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--points") && i + 1 < argc) {
            sizes.clear();
            for (char *t = strtok(argv[++i], ","); t; t = strtok(nullptr, ","))
                sizes.push_back(atol(t));
        } else if (!strcmp(argv[i], "--no-worst")) {
            worst = false;
        } else {
            fprintf(stderr, "usage: bench_xrtgraph [--points N,...] [--no-worst]\n");
            return 2;
        }
    }
    for (int s = 0; s < k_sets; s++)
        g_styles[s] = &g_shapes[s % 5];
    g_styles[k_sets] = nullptr;
    // Xt gets only the program name, as the benchmark's own options were parsed above.
    int xargc = 1;
    char *xargv[] = {argv[0], nullptr};
    g_shell = XtOpenApplication(&g_app, "BenchGraph", nullptr, 0, &xargc, xargv, nullptr,
                                applicationShellWidgetClass, nullptr, 0);
    if (!g_shell) {
        fprintf(stderr, "bench_xrtgraph: cannot open the display\n");
        return 1;
    }
    g_display = XtDisplay(g_shell);
    XrtGraphInitialize();
    XtVaSetValues(g_shell, XmNwidth, 1200, XmNheight, 900, XmNx, 0, XmNy, 0, nullptr);
    XtRealizeWidget(g_shell);
    idle();
    for (long n : sizes)
        run(n, false);
    // The worst case uses the last size listed, 10 million by default.
    if (worst)
        run(sizes.back(), true);
    return 0;
}
