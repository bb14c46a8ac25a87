// The graph widget under the X harness: the rubber band and its modify
// callback, the two drawing layers and the number of renders, the
// reductions against drawing every point, bars, empty data, the resize
// callback, and PostScript pages checked with Ghostscript. Every case
// writes a screenshot.
#include <gtest/gtest.h>

#include "graph_internal.h"

#include <Xrt/Graph.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "xtest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The viewer's timeline translations, merged with override.
const char *k_translations = "Shift<Btn1Up>:\t\tselect_picktoggle_event()\t\n\t<Btn1Up>:\t\tselect_pick_event()\t\t\n\t"
                             "<Btn2Down>:\t\tModifyStart(Zoom)\t\n\t<Btn2Motion>:\t\tZoomUpdate()\t\t\n\t"
                             "<Btn2Up>:\t\tModifyEnd(Zoom)";

// One modify callback copied by value, so a test can read it after the event itself is gone.
// event_type is 0 when no event came, a number X gives to no event; event_x and event_y stay 0
// unless it was a button event.
struct Modify {
    int reason, x, y, event_type, event_x, event_y;
};

// What graph() builds plus what on_modify records. The callback gets a pointer to it as client
// data, so it has to live as long as the widget does.
struct Graph {
    Widget shell = nullptr, graph = nullptr;
    XrtData *data = nullptr;
    std::vector<Modify> calls;
    // The answer on_modify gives to a start: when false it leaves doit as the widget passed it.
    bool allow = true;
};

void on_modify(Widget, XtPointer client, XtPointer call)
{
    Graph *g = (Graph *)client;
    XrtModifyCallbackStruct *m = (XrtModifyCallbackStruct *)call;
    Modify r{m->reason, m->x, m->y, m->event ? m->event->type : 0, 0, 0};
    // XEvent is a union, so xbutton may be read only after the type shows a button press or
    // release.
    if (m->event && (m->event->type == ButtonPress || m->event->type == ButtonRelease))
        r.event_x = m->event->xbutton.x, r.event_y = m->event->xbutton.y;
    // Recorded before the permission is decided, so a refused start still shows up in calls.
    g->calls.push_back(r);
    if (m->reason == XRT_REASON_MODIFY_START && g->allow)
        m->doit = True;
}

// Bound to the two select actions that the translations name for button 1, so those names resolve
// and a release of button 1 has no effect here.
void no_action(Widget, XEvent *, String *, Cardinal *) {}

// Style of the first set: blue dots without a line. The tests look for 0x0000FF at its data
// points, so the colour and the dot size matter to them.
XrtDataStyle g_dot = {XRT_LPAT_NONE, XRT_FPAT_NONE, "blue", 0, XRT_POINT_DOT, "blue", 7, 0, nullptr};
XrtDataStyle g_box = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "darkgreen", 1, XRT_POINT_BOX, "darkgreen", 5, 0, nullptr};
// Ends with a null pointer in place of a count. The order matters: the first style goes to set 0,
// the second to set 1.
XrtDataStyle *g_styles[] = {&g_dot, &g_box, nullptr};
XrtDataStyle g_marker = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "red", 1, XRT_POINT_NONE, "red", 0, 0, nullptr};

// A 500x320 graph at (100, 100) of the screen over two sets on rows 1 and
// 2, x from 0 to 100, with an x marker at 50 (not shown yet).
Graph &graph(XrtData *data = nullptr)
{
    // One object for the whole process. Another call replaces the widgets and the data but keeps
    // calls and allow, so a test that counts calls relies on starting with an empty list.
    static Graph g;
    XtApp &app = xt_app();
    XrtGraphInitialize();
    static XtActionsRec acts[] = {{(String) "select_picktoggle_event", no_action},
                                  {(String) "select_pick_event", no_action}};
    XtAppAddActions(app.context, acts, XtNumber(acts));
    g.shell = XtVaAppCreateShell("graphTest", "GraphTest", topLevelShellWidgetClass, app.display, XmNwidth, 500,
                                 XmNheight, 320, nullptr);
    // Set 0 gets x = 0, 5, ... 95 and set 1 x = 2, 7, ... 97. Set 0 therefore has a point exactly
    // at (50, 1), its index 10, which the hiding test looks up by pixel.
    if (!data) {
        data = XrtDataCreate(XRT_DATA_GENERAL, 2, 0);
        for (int i = 0; i < 20; i++) {
            XrtDataSetPoint(data, 0, i, (float)(i * 5), 1);
            XrtDataSetPoint(data, 1, i, (float)(i * 5 + 2), 2);
        }
    }
    g.data = data;
    // Float resources go through XrtFloatToArgVal because a float passed as a variable argument
    // would be promoted to double, which is not what Xt reads. The y range 0 to 3 keeps both rows
    // away from the plot's edges.
    g.graph = XtVaCreateManagedWidget(
        "mainTimelineGraph", xtXrtGraphWidgetClass, g.shell, XmNxrtData, data, XmNxrtDataStyles, g_styles,
        XmNxrtXAxisMin, XrtFloatToArgVal(0), XmNxrtXAxisMax, XrtFloatToArgVal(100), XmNxrtYAxisMin,
        XrtFloatToArgVal(0), XmNxrtYAxisMax, XrtFloatToArgVal(3), XmNxrtMarkerDataStyle, &g_marker,
        XmNxrtXMarkerMethod, XRT_MARKER_METHOD_VALUE, XmNxrtXMarker, XrtFloatToArgVal(50), nullptr);
    XtAddCallback(g.graph, XmNxrtModifyCallback, on_modify, &g);
    XtOverrideTranslations(g.graph, XtParseTranslationTable(k_translations));
    xt_show(g.shell, 100, 100);
    // Handles the first exposure and drawing now, so that counters and pictures a test takes
    // afterwards start from a settled window.
    xt_pump();
    return g;
}

// The window's pixels as RGB values.
std::vector<uint32_t> image(Widget w)
{
    xt_pump();
    Display *d = XtDisplay(w);
    XWindowAttributes wa;
    XGetWindowAttributes(d, XtWindow(w), &wa);
    XImage *img = XGetImage(d, XtWindow(w), 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
    std::vector<uint32_t> px;
    // A failed read gives an empty vector, which differing() reports as different from any real
    // picture.
    if (!img)
        return px;
    // Row by row, so pixel (x, y) ends up at index y * width + x.
    for (int y = 0; y < wa.height; y++)
        for (int x = 0; x < wa.width; x++)
            px.push_back((uint32_t)XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
}

size_t differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    // Pictures of different sizes give the largest size_t, which cannot be mistaken for 0
    // differences.
    if (a.size() != b.size())
        return (size_t)-1;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++)
        n += a[i] != b[i];
    return n;
}

// Pointer moves and buttons through XTest at pixels of the widget (which
// may lie outside it).
void fake_move(Widget w, int x, int y)
{
    Display *d = XtDisplay(w);
    int rx, ry;
    Window child;
    // XTest takes root coordinates. With the widget's origin at (100, 100) of the screen, (-30,
    // 340) becomes (70, 440).
    XTranslateCoordinates(d, XtWindow(w), DefaultRootWindow(d), x, y, &rx, &ry, &child);
    // Screen -1 means the one the pointer is on. The last argument is a delay, and CurrentTime is
    // 0, so the move happens at once.
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    xt_pump();
}

// Button 2, the one the translations bind to the band. The event happens where the pointer is, so
// fake_move must come first.
void fake_button(Widget w, bool press)
{
    XTestFakeButtonEvent(XtDisplay(w), 2, press, CurrentTime);
    xt_pump();
}

// A running count; tests note it first and compare the difference after their change.
unsigned renders(Widget w)
{
    return xrtk::graph_stats(w).renders;
}

TEST(GraphBand, DragCallsStartThenEndWithTheEventPixels)
{
    Graph &g = graph();
    std::vector<uint32_t> before = image(g.graph);
    ASSERT_TRUE(xt_drag(g.graph, 60, 40, 150, 120, 2));
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_EQ(g.calls[0].reason, XRT_REASON_MODIFY_START);
    EXPECT_EQ(g.calls[0].event_type, ButtonPress);
    EXPECT_EQ(g.calls[0].x, 60);
    EXPECT_EQ(g.calls[0].y, 40);
    EXPECT_EQ(g.calls[0].event_x, 60);
    EXPECT_EQ(g.calls[1].reason, XRT_REASON_MODIFY_END);
    EXPECT_EQ(g.calls[1].event_type, ButtonRelease);
    EXPECT_EQ(g.calls[1].x, 150);
    EXPECT_EQ(g.calls[1].y, 120);
    EXPECT_EQ(g.calls[1].event_y, 120);
    // The band is gone again and the graph never changed its own axes.
    EXPECT_EQ(differing(before, image(g.graph)), 0u);
    EXPECT_EQ(xt_get_float(g.graph, XmNxrtXAxisMax), 100.0f);
    xt_screenshot(g.shell, "graph-band-after");
}

TEST(GraphBand, ClickAtOnePixelGivesBoth)
{
    Graph &g = graph();
    // Without any motion between press and release there is still a start and an end, both at the
    // same pixel.
    ASSERT_TRUE(xt_click(g.graph, 80, 50, 2));
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_EQ(g.calls[0].reason, XRT_REASON_MODIFY_START);
    EXPECT_EQ(g.calls[1].reason, XRT_REASON_MODIFY_END);
    EXPECT_EQ(g.calls[1].x, 80);
    EXPECT_EQ(g.calls[1].y, 50);
    xt_screenshot(g.shell, "graph-click");
}

TEST(GraphBand, BandIsDrawnOnTheWindowOnlyWhenAllowed)
{
    Graph &g = graph();
    std::vector<uint32_t> before = image(g.graph);
    // Done in single steps instead of with xt_drag, because the window has to be looked at while
    // the button is still down.
    fake_move(g.graph, 60, 40);
    fake_button(g.graph, true);
    fake_move(g.graph, 200, 150);
    // A rectangle from (60, 40) to (200, 150) has an outline of about 500 pixels, so 100 leaves
    // room for dashes and for pixels that happen to match.
    EXPECT_GT(differing(before, image(g.graph)), 100u);
    xt_screenshot(g.shell, "graph-band-drawn");
    // An Expose during the band keeps it (drawn again over the copy).
    XClearArea(XtDisplay(g.graph), XtWindow(g.graph), 0, 0, 0, 0, True);
    // Zero width and height clear the whole window, and True asks for the Expose. image() pumps
    // before it reads, so this sees the redrawn window.
    EXPECT_GT(differing(before, image(g.graph)), 100u);
    fake_button(g.graph, false);
    EXPECT_EQ(differing(before, image(g.graph)), 0u);

    // Refused (the callback leaves the permission flag False): no band,
    // no end.
    g.calls.clear();
    // With calls emptied, the count of 1 below is the refused start alone; the motion and the
    // release must add nothing.
    g.allow = false;
    fake_move(g.graph, 60, 40);
    fake_button(g.graph, true);
    fake_move(g.graph, 200, 150);
    EXPECT_EQ(differing(before, image(g.graph)), 0u);
    xt_screenshot(g.shell, "graph-band-refused");
    fake_button(g.graph, false);
    ASSERT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.calls[0].reason, XRT_REASON_MODIFY_START);
}

TEST(GraphBand, ReleaseOutsideGivesOutsideCoordinates)
{
    Graph &g = graph();
    fake_move(g.graph, 60, 40);
    fake_button(g.graph, true);
    // 30 pixels left of the widget and 20 below its height of 320. The press gives the window an
    // automatic pointer grab, so it still receives the release out here.
    fake_move(g.graph, -30, 340);
    fake_button(g.graph, false);
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_EQ(g.calls[1].reason, XRT_REASON_MODIFY_END);
    // The position is passed on as it is, negative or too large, and not clamped to the widget.
    EXPECT_EQ(g.calls[1].x, -30);
    EXPECT_EQ(g.calls[1].y, 340);
    xt_screenshot(g.shell, "graph-release-outside");
}

TEST(GraphLayers, MarkerInItsColourAtTheUnmapColumnWithoutADataRender)
{
    Graph &g = graph();
    unsigned r0 = renders(g.graph);
    XtVaSetValues(g.graph, XmNxrtXMarkerShow, True, nullptr);
    xt_pump();
    XrtMapResult p;
    // Height 2.5 lies above both rows of points, so neither a dot nor a box can cover the marker's
    // column at this pixel.
    ASSERT_TRUE(XrtUnmap(g.graph, XRT_DATASET1, 50.0, 2.5, &p));
    EXPECT_EQ(xt_pixel(g.graph, p.pix_x, p.pix_y), 0xFF0000u);
    // Two columns to the side the red must have ended, which shows a thin line and not a filled
    // area.
    EXPECT_NE(xt_pixel(g.graph, p.pix_x + 2, p.pix_y), 0xFF0000u);
    // Moving it draws over a copy of the data layer.
    unsigned copies = xrtk::graph_stats(g.graph).copies;
    XtVaSetValues(g.graph, XmNxrtXMarker, XrtFloatToArgVal(75), nullptr);
    xt_pump();
    ASSERT_TRUE(XrtUnmap(g.graph, XRT_DATASET1, 75.0, 2.5, &p));
    EXPECT_EQ(xt_pixel(g.graph, p.pix_x, p.pix_y), 0xFF0000u);
    EXPECT_EQ(renders(g.graph), r0);
    // One move costs exactly one copy, while the render count above stays where it was before the
    // marker was shown.
    EXPECT_EQ(xrtk::graph_stats(g.graph).copies, copies + 1);
    // An Expose copies too.
    XClearArea(XtDisplay(g.graph), XtWindow(g.graph), 0, 0, 0, 0, True);
    xt_pump();
    EXPECT_EQ(renders(g.graph), r0);
    EXPECT_EQ(xt_pixel(g.graph, p.pix_x, p.pix_y), 0xFF0000u);
    xt_screenshot(g.shell, "graph-marker");
}

TEST(GraphLayers, SetValuesBeforeTheLoopGiveOneRender)
{
    Graph &g = graph();
    unsigned r0 = renders(g.graph);
    XtVaSetValues(g.graph, XmNxrtXAxisMin, XrtFloatToArgVal(10), nullptr);
    // Two separate calls before any event is handled; both changes have to end up in the same
    // render.
    XtVaSetValues(g.graph, XmNxrtYAxisMax, XrtFloatToArgVal(4), nullptr);
    EXPECT_EQ(renders(g.graph), r0);   // set_values never draws
    xt_pump();
    EXPECT_EQ(renders(g.graph), r0 + 1);
    // Hiding a set and setting the same data object again renders once
    // and the set is gone.
    XrtMapResult p;
    // Mapped after the axes changed, since the pixel of (50, 1) depends on them.
    ASSERT_TRUE(XrtUnmap(g.graph, XRT_DATASET1, 50.0, 1.0, &p));
    EXPECT_EQ(xt_pixel(g.graph, p.pix_x, p.pix_y), 0x0000FFu);
    XrtDataSetDisplay(g.data, 0, XRT_DISPLAY_HIDE);
    // The pointer is the one already set and just the content behind it differs, yet a render has
    // to follow.
    XtVaSetValues(g.graph, XmNxrtData, g.data, nullptr);
    xt_pump();
    EXPECT_EQ(renders(g.graph), r0 + 2);
    EXPECT_NE(xt_pixel(g.graph, p.pix_x, p.pix_y), 0x0000FFu);
    // The same with data 2.
    XrtData *d2 = XrtDataCreate(XRT_DATA_GENERAL, 1, 0);
    XrtDataSetPoint(d2, 0, 0, 30, 2.5f);
    XtVaSetValues(g.graph, XmNxrtData2, d2, nullptr);
    xt_pump();
    XrtDataSetDisplay(d2, 0, XRT_DISPLAY_HIDE);
    XtVaSetValues(g.graph, XmNxrtData2, d2, nullptr);
    xt_pump();
    // Two more than before: one for setting d2 and one for setting it again with its set hidden.
    EXPECT_EQ(renders(g.graph), r0 + 4);
    xt_screenshot(g.shell, "graph-hidden-set");
}

TEST(GraphDraw, ReducedAndUnreducedPicturesAreIdentical)
{
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, 2, 0);
    // A fixed seed with wrapping unsigned arithmetic gives the same points on every run.
    unsigned seed = 11;
    for (int s = 0; s < 2; s++) {
        float t = 0;
        for (int i = 0; i < 5000; i++) {
            seed = seed * 1103515245u + 12345u;
            // Steps run from 0 to 0.0495, so x never goes back and reaches about 124 after 5000
            // points. Roughly 3200 points of each set then lie within the axis range of 0 to 80.
            t += (float)((seed >> 16) % 100) * 0.0005f;
            // Five levels 0.1 apart, from 1.0 or from 2.0, so that many points share pixels and
            // there is something to reduce.
            XrtDataSetPoint(d, s, i, t, (float)(1 + s) + (float)((seed >> 8) % 5) * 0.1f);
        }
    }
    Graph &g = graph(d);
    XtVaSetValues(g.graph, XmNxrtYAxisMax, XrtFloatToArgVal(3), XmNxrtXAxisMax, XrtFloatToArgVal(80), nullptr);
    std::vector<uint32_t> reduced = image(g.graph);
    xt_screenshot(g.shell, "graph-reduced");
    xrtk::graph_set_reduce(g.graph, false);
    std::vector<uint32_t> every = image(g.graph);
    xt_screenshot(g.shell, "graph-every-point");
    EXPECT_EQ(differing(reduced, every), 0u);
    // The statistics here belong to the unreduced drawing: about 6400 of the 10000 points are in
    // range, and each should have its marker.
    EXPECT_GT(xrtk::graph_stats(g.graph).draw.markers, 5000u);
    // Zoomed in: fewer points visited, still the same picture.
    XtVaSetValues(g.graph, XmNxrtXAxisMin, XrtFloatToArgVal(40), XmNxrtXAxisMax, XrtFloatToArgVal(45), nullptr);
    every = image(g.graph);
    xrtk::graph_set_reduce(g.graph, true);
    reduced = image(g.graph);
    EXPECT_EQ(differing(reduced, every), 0u);
    // A range 5 wide holds some 200 points per set, so staying below 2000 of 10000 shows that
    // points outside it are skipped.
    EXPECT_LT(xrtk::graph_stats(g.graph).draw.visited, 2000u);
}

TEST(GraphDraw, HistogramInANoLineNoFillStyleShowsItsBars)
{
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 1, 5);
    const float x[] = {0, 20, 40, 60, 80}, y[] = {1, 2, 3, 2, 1};
    XrtDataSetXValues(d, 0, 0, 5, x);
    XrtDataSetYValues(d, 0, 0, 5, y);
    Graph &g = graph(d);
    static XrtDataStyle hist = {XRT_LPAT_NONE, XRT_FPAT_NONE, "orange", 0, XRT_POINT_NONE, "orange", 0, 0, nullptr};
    static XrtDataStyle *hs[] = {&hist, nullptr};
    XtVaSetValues(g.graph, XmNxrtType, XRT_TYPE_BAR, XmNxrtDataStyles, hs, XmNxrtBarClusterWidth, 50, nullptr);
    xt_pump();
    XrtMapResult in, gap;
    // 45 must fall in the bar of the point at 40 and 55 in the gap before the one at 60. Their
    // heights are 3 and 2, so at 1.5 a missing colour cannot come from a bar being too short.
    ASSERT_TRUE(XrtUnmap(g.graph, XRT_DATASET1, 45.0, 1.5, &in));
    ASSERT_TRUE(XrtUnmap(g.graph, XRT_DATASET1, 55.0, 1.5, &gap));
    EXPECT_EQ(xt_pixel(g.graph, in.pix_x, in.pix_y), 0xFFA500u);
    EXPECT_NE(xt_pixel(g.graph, gap.pix_x, gap.pix_y), 0xFFA500u);
    XrtPickResult r;
    ASSERT_TRUE(XrtPick(g.graph, XRT_DATASET1, in.pix_x, in.pix_y, &r, XRT_PICK_FOCUS_XY));
    // Index 2 is the point at x = 40; a pixel inside its bar counts as distance 0.
    EXPECT_EQ(r.point, 2);
    EXPECT_EQ(r.distance, 0);
    xt_screenshot(g.shell, "graph-histogram");
}

TEST(GraphDraw, EmptyDataDrawsTheAxes)
{
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 0, 0);
    Graph &g = graph(d);
    // Asks for a default minimum while there are no points to derive one from; the axis must still
    // map 50.
    XtVaSetValues(g.graph, XmNxrtXAxisMin, XrtFloatToArgVal(XRT_FLOAT_DEFAULT), nullptr);
    xt_pump();
    EXPECT_GE(renders(g.graph), 1u);
    XrtMapResult o;
    ASSERT_TRUE(XrtUnmap(g.graph, XRT_DATASET1, 50.0, 0.0, &o));
    EXPECT_EQ(xt_pixel(g.graph, o.pix_x, o.pix_y), 0x000000u);   // the x axis line
    XrtPickResult r;
    ASSERT_TRUE(XrtPick(g.graph, XRT_DATASET1, o.pix_x, o.pix_y - 10, &r, XRT_PICK_FOCUS_XY));
    // The pick itself succeeds ten pixels above the axis, and set -1 says that it met no data.
    EXPECT_EQ(r.set, -1);
    xt_screenshot(g.shell, "graph-empty");
}

// The texts of the y numbers the window shows.
std::vector<std::string> shown_y_numbers(Widget w)
{
    // The numbers are read from the widget's model, so pending changes have to be worked off
    // first.
    xt_pump();
    std::vector<std::string> out;
    for (const xrtk::AxisNumber &n : xrtk::graph_model_of(w)->y_numbers)
        out.push_back(n.text);
    return out;
}

// A precision the application leaves unset follows the spacing (enough
// decimals to tell the numbers apart); one it sets is followed, until its
// use-default flag is set again.
TEST(GraphLayout, PrecisionUnsetFollowsTheSpacingAndASetOneIsFollowed)
{
    Graph &g = graph();
    XtVaSetValues(g.graph, XmNxrtYAxisMin, XrtFloatToArgVal(0), XmNxrtYAxisMax, XrtFloatToArgVal(0.23), nullptr);
    EXPECT_TRUE(xt_get_bool(g.graph, XmNxrtYPrecisionUseDefault));
    std::vector<std::string> automatic = shown_y_numbers(g.graph);
    ASSERT_GE(automatic.size(), 3u);
    // A set drops duplicates, so equal sizes mean that all the texts differ.
    EXPECT_EQ(std::set<std::string>(automatic.begin(), automatic.end()).size(), automatic.size());
    EXPECT_EQ(automatic[1].size(), 4u) << automatic[1];   // "0.0x": two decimals
    xt_screenshot(g.shell, "graph-precision-unset");
    // Set: followed (the numbers then differ by at least 10^-precision):
    // the same numbers with a decimal more, then only "0".
    XtVaSetValues(g.graph, XmNxrtYPrecision, 3, nullptr);
    // Setting a precision clears the flag by itself.
    EXPECT_FALSE(xt_get_bool(g.graph, XmNxrtYPrecisionUseDefault));
    std::vector<std::string> three = shown_y_numbers(g.graph);
    ASSERT_EQ(three.size(), automatic.size());
    for (size_t i = 0; i < three.size(); i++)
        EXPECT_EQ(three[i], automatic[i] + "0");
    XtVaSetValues(g.graph, XmNxrtYPrecision, 0, nullptr);
    // Precision 0 asks for a spacing of at least 10^0 = 1, and in a range up to 0.23 that leaves
    // only the number at 0.
    EXPECT_EQ(shown_y_numbers(g.graph), std::vector<std::string>{"0"});
    XtVaSetValues(g.graph, XmNxrtYPrecisionUseDefault, True, nullptr);
    EXPECT_EQ(shown_y_numbers(g.graph), automatic);
}

int g_resizes = 0;

void on_resize(Widget w, XtPointer, XtPointer)
{
    g_resizes++;
    // XtVaGetValues writes through these pointers in the resource's own type, so they must be
    // Dimension and not int.
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    // Sets values on the widget from inside its own resize callback; if that called the callback
    // again, g_resizes would pass 1.
    XtVaSetValues(w, XmNxrtGraphWidth, (int)width, XmNxrtGraphHeight, (int)height, nullptr);
}

TEST(GraphLayout, ResizeCallbackSettingTheGraphSizeDoesNotRecurse)
{
    Graph &g = graph();
    // Added after graph() has pumped, so a resize while the widget was first laid out is not
    // counted.
    XtAddCallback(g.graph, XmNxrtResizeCallback, on_resize, nullptr);
    XtVaSetValues(g.shell, XmNwidth, 640, XmNheight, 400, nullptr);
    xt_pump();
    EXPECT_EQ(g_resizes, 1);
    EXPECT_EQ(xt_get_int(g.graph, XmNxrtGraphWidth), 640);
    EXPECT_EQ(xt_get_int(g.graph, XmNxrtGraphHeight), 400);
    EXPECT_FALSE(xt_get_bool(g.graph, XmNxrtGraphWidthUseDefault));
    // The plot now spans the new width.
    XrtMapResult p;
    ASSERT_TRUE(XrtUnmap(g.graph, XRT_DATASET1, 100.0, 0.0, &p));
    // x = 100 is the right end of the axis. A pixel beyond 560 could not have come from the old
    // width of 500.
    EXPECT_GT(p.pix_x, 560);
    xt_screenshot(g.shell, "graph-resized");
}

// Runs a command and gives its standard output and error.
std::string run(const std::string &cmd)
{
    std::string out;
    // Standard error is merged in because Ghostscript's bbox device reports there.
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    // A command that cannot be started gives an empty string, the same as one that prints nothing.
    if (!p)
        return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    // Waits for the command to end, so files it makes are there when run() returns. Its exit
    // status is not passed on; callers go by the text.
    pclose(p);
    return out;
}

// A bounding box in PostScript points, 72 to the inch. ok turns true once all four numbers have
// been read.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool ok = false;
};

Box ps_page(Widget w, double scale, const std::string &name)
{
    std::string path = std::string(getenv("XYL_BINARY_DIR") ? getenv("XYL_BINARY_DIR") : ".") + "/artifacts/x11";
    run("mkdir -p " + path);
    // One file per depth: the depth-8 run of the same test may run beside.
    path += "/" + name + "-d" + std::to_string(xt_depth()) + ".ps";
    FILE *fp = fopen(path.c_str(), "w");
    char errbuf[8];
    // A known fill, so that a write to any byte of the buffer shows up after the call.
    memset(errbuf, 'Z', sizeof errbuf);
    Boolean ok = XrtDrawPS(w, fp, errbuf, 1, 8.5, 11.0, 0.25, 1, 0.0, scale, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           1, 1);
    // Closing flushes the page to disk; it is read back below and again by Ghostscript.
    fclose(fp);
    EXPECT_TRUE(ok);
    for (char c : errbuf)
        EXPECT_EQ(c, 'Z');   // the buffer is never written
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // file begins.
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_NE(text.find("%%BoundingBox: "), std::string::npos);
    EXPECT_NE(text.find("showpage"), std::string::npos);
    std::string out = run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + path + "'");
    Box b;
    size_t at = out.find("%%HiResBoundingBox:");
    // Each %% in the format matches one percent sign, so four of them match the two in the output.
    if (at != std::string::npos)
        b.ok = sscanf(out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &b.x0, &b.y0, &b.x1, &b.y1) == 4;
    EXPECT_TRUE(b.ok) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    // The page as a picture, for people to look at.
    std::string png = path.substr(0, path.size() - 3) + ".png";
    run("gs -q -dSAFER -dNOPAUSE -dBATCH -r50 -sDEVICE=png16m -o '" + png + "' '" + path + "'");
    return b;
}

TEST(GraphPostScript, PageFitsTheMarginsAndScales)
{
    Graph &g = graph();
    XtVaSetValues(g.graph, XmNxrtXMarkerShow, True, nullptr);
    xt_pump();
    Box full = ps_page(g.graph, -1.0, "graph-page-1"), half = ps_page(g.graph, 0.5, "graph-page-0.5");
    for (const Box &b : {full, half}) {
        // The margin of 0.25 inch is 18 points. A page of 8.5 by 11 inches is 612 by 792 points,
        // which leaves 18 to 594 across and 18 to 774 up.
        EXPECT_GE(b.x0, 18);
        EXPECT_GE(b.y0, 18);
        EXPECT_LE(b.x1, 594);
        EXPECT_LE(b.y1, 774);
    }
    EXPECT_NEAR(half.x1 - half.x0, (full.x1 - full.x0) / 2, 2.0);
    // Keeps the comparison above from passing on two nearly empty pages; the printable width is
    // 576 points.
    EXPECT_GT(full.x1 - full.x0, 400);
}

TEST(GraphPostScript, AnUnrealizedGraphPrints)
{
    xt_app();
    XrtGraphInitialize();
    Widget shell = XtVaAppCreateShell("unmapped", "Unmapped", topLevelShellWidgetClass, xt_app().display, nullptr);
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, 1, 0);
    XrtDataSetPoint(d, 0, 0, 1, 1);
    XrtDataSetPoint(d, 0, 1, 2, 4);
    Widget w = XtVaCreateManagedWidget("graph", xtXrtGraphWidgetClass, shell, XmNxrtData, d, XmNwidth, 900,
                                       XmNheight, 700, nullptr);
    // The shell is never shown, so the graph has no window and the page must be made without one.
    ASSERT_FALSE(XtIsRealized(w));
    Box b = ps_page(w, 1.0, "graph-unrealized");
    // Larger than the printable area: scaled down to fit it.
    EXPECT_GE(b.x0, 18);
    EXPECT_LE(b.x1, 594);
    // Fitted to the printable width, 900 by 700 becomes 576 by 448 points, so it must not shrink
    // much further than needed.
    EXPECT_GT(b.x1 - b.x0, 500);
}

} // namespace
