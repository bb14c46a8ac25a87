// A sample Motif window with one widget of each class of the kit, built
// once per process under its own X server: its tree, a click, the
// toolbar's order, the tab manager's pages, the combo box's list, the
// graph's rubber band, pixels and a screenshot.
#include <gtest/gtest.h>

#include <Xrt/GearCombo.h>
#include <Xrt/Graph.h>
#include <Xrt/PushButton.h>
#include <Xrt/TabButton.h>
#include <Xrt/TabManager.h>
#include <Xrt/Table.h>
#include <Xrt/Toolbar.h>

#include <Xm/ComboBox.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include "xtest.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The shared window and the record of what its callbacks reported. The callbacks get a pointer to
// it as client data, so it has to live as long as the widgets.
struct Sample {
    Widget shell, form, toolbar, a, b, c, combo, graph, table, tabs, page0, page1, tab0, tab1;
    XrtData *data;
    int activations = 0;
    // Reasons are kept in order of arrival, so a test can check the sequence and not just the
    // count.
    std::vector<int> modify_reasons;
    std::vector<int> page_reasons;
    // Read by on_modify during a drag; a test that sets it puts it back to false, because the
    // window is shared.
    bool refuse_band = false;
};

// Null until sample() is called for the first time; never replaced after that.
Sample *g_sample;

void on_activate(Widget, XtPointer client, XtPointer)
{
    ((Sample *)client)->activations++;
}

void on_modify(Widget, XtPointer client, XtPointer call)
{
    Sample *s = (Sample *)client;
    XrtModifyCallbackStruct *m = (XrtModifyCallbackStruct *)call;
    // Recorded before the decision below, so a refused start shows up in the list as well.
    s->modify_reasons.push_back(m->reason);
    // Only the start of a band can be refused, so doit is left as it came for the other reasons.
    if (m->reason == XRT_REASON_MODIFY_START)
        m->doit = !s->refuse_band;
}

void on_page(Widget, XtPointer client, XtPointer call)
{
    ((Sample *)client)->page_reasons.push_back(((XrtGearPageCallbackStruct *)call)->reason);
}

// A position of -2 means that the resource is not passed at all, which lets a test see the
// default. It cannot be -1 or 0, since those are values a caller may want to set.
Widget button(Widget parent, const char *name, int position)
{
    XmString label = XmStringCreateLocalized((char *)name);
    Arg a[3];
    int n = 0;
    XtSetArg(a[n], XmNlabelString, label), n++;
    if (position != -2)
        XtSetArg(a[n], XmNxrtGearPosition, position), n++;
    Widget w = XtCreateManagedWidget(name, xmXrtPushButtonWidgetClass, parent, a, n);
    // The button keeps its own copy of the label, so the string made here is freed once the widget
    // exists.
    XmStringFree(label);
    return w;
}

// Left, right and bottom are positions in hundredths of the form, Motif's default fraction base. A
// null top attaches the widget to the form's upper edge, and a negative bottom leaves that side
// free.
void attach(Widget w, Widget top, int left_pos, int right_pos, int bottom_pos)
{
    XtVaSetValues(w, XmNtopAttachment, top ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, top, XmNleftAttachment,
                  XmATTACH_POSITION, XmNleftPosition, left_pos, XmNrightAttachment, XmATTACH_POSITION,
                  XmNrightPosition, right_pos, nullptr);
    if (bottom_pos >= 0)
        XtVaSetValues(w, XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, bottom_pos, nullptr);
}

// Builds the window on the first call and returns the same one afterwards. What a test changes in
// it, such as the active tab, the data or the size, stays changed for later tests in the same
// process.
Sample &sample()
{
    if (g_sample)
        return *g_sample;
    XtApp &app = xt_app();
    XrtGraphInitialize();
    XrtPushButtonInitialize();
    Sample *s = g_sample = new Sample;
    s->shell = app.shell;
    XtVaSetValues(s->shell, XmNwidth, 640, XmNheight, 480, nullptr);
    s->form = XmCreateForm(s->shell, (char *)"sampleForm", nullptr, 0);

    s->toolbar = XtCreateWidget("toolbar", xmXrtToolbarWidgetClass, s->form, nullptr, 0);
    // A and C leave their position out and B asks for 0, so the order of creation A, B, C has to
    // become B, A, C on screen.
    s->a = button(s->toolbar, "A", -2);
    s->b = button(s->toolbar, "B", 0);
    s->c = button(s->toolbar, "C", -2);
    XtAddCallback(s->a, XmNactivateCallback, on_activate, s);

    static const char *items[] = {"current probe", "time", "current tid", nullptr};
    Arg ca[4];
    XtSetArg(ca[0], XmNxrtGearPickList, items);
    XtSetArg(ca[1], XmNxrtGearPickListIndex, 1);
    XtSetArg(ca[2], XmNxrtGearArrowType, XRTGEAR_ARROW_WITH_UNDERBAR);
    s->combo = XtCreateWidget("combo", xmXrtGearComboWidgetClass, s->form, ca, 3);

    // One set of three points, (0, 0), (5, 10) and (10, 5), drawn on axes fixed at 0 to 10, so the
    // tests know where to look for pixels.
    s->data = XrtDataCreate(XRT_DATA_GENERAL, 1, 3);
    const float xs[] = {0, 5, 10}, ys[] = {0, 10, 5};
    XrtDataSetXValues(s->data, 0, 0, 3, xs);
    XrtDataSetYValues(s->data, 0, 0, 3, ys);
    // The style and the array that points to it are locals that end with this call, so the graph
    // has to work from its own copies.
    XrtDataStyle style = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "red", 9, XRT_POINT_BOX, "blue", 7, 0, nullptr};
    XrtDataStyle *styles[] = {&style, nullptr};
    Arg ga[8];
    int n = 0;
    XtSetArg(ga[n], XmNxrtData, s->data), n++;
    XtSetArg(ga[n], XmNxrtDataStyles, styles), n++;
    XtSetArg(ga[n], XmNxrtXAxisMin, XrtFloatToArgVal(0.0)), n++;
    XtSetArg(ga[n], XmNxrtXAxisMax, XrtFloatToArgVal(10.0)), n++;
    XtSetArg(ga[n], XmNxrtYAxisMin, XrtFloatToArgVal(0.0)), n++;
    XtSetArg(ga[n], XmNxrtYAxisMax, XrtFloatToArgVal(10.0)), n++;
    XtSetArg(ga[n], XmNxrtXTitle, "time"), n++;
    s->graph = XtCreateWidget("graph", xtXrtGraphWidgetClass, s->form, ga, n);
    XtAddCallback(s->graph, XmNxrtModifyCallback, on_modify, s);
    // Binds the zoom actions to button 2; a test that drags with another button would not reach
    // on_modify. Overriding keeps the graph's other translations.
    XtOverrideTranslations(s->graph, XtParseTranslationTable("<Btn2Down>: ModifyStart(Zoom)\n"
                                                             "<Btn2Motion>: ZoomUpdate()\n"
                                                             "<Btn2Up>: ModifyEnd(Zoom)"));

    Arg ta[3];
    XtSetArg(ta[0], XmNxrtTblNumRows, 3);
    XtSetArg(ta[1], XmNxrtTblNumColumns, 2);
    XtSetArg(ta[2], XmNxrtTblVisibleRows, 3);
    s->table = XtCreateWidget("table", xtXrtTableWidgetClass, s->form, ta, 3);

    s->tabs = XtCreateWidget("tabs", xmXrtTabManagerWidgetClass, s->form, nullptr, 0);
    s->page0 = XmCreateForm(s->tabs, (char *)"page0", nullptr, 0);
    s->page1 = XmCreateForm(s->tabs, (char *)"page1", nullptr, 0);
    // The pages are empty forms with nothing to derive a size from, so one is given.
    XtVaSetValues(s->page0, XmNwidth, 100, XmNheight, 60, nullptr);
    XtVaSetValues(s->page1, XmNwidth, 100, XmNheight, 60, nullptr);
    XmString l0 = XmStringCreateLocalized((char *)"Plot"), l1 = XmStringCreateLocalized((char *)"Table");
    // Insensitive on purpose: the first tab has to become active all the same, yet ignore clicks.
    s->tab0 = XtVaCreateWidget("tab0", xmXrtTabButtonWidgetClass, s->tabs, XmNlabelString, l0, XmNxrtGearPageWidget,
                               s->page0, XmNxrtGearPageNumber, 0, XmNsensitive, False, nullptr);
    s->tab1 = XtVaCreateWidget("tab1", xmXrtTabButtonWidgetClass, s->tabs, XmNlabelString, l1, XmNxrtGearPageWidget,
                               s->page1, XmNxrtGearPageNumber, 1, nullptr);
    XmStringFree(l0);
    XmStringFree(l1);
    XtAddCallback(s->tabs, XmNxrtGearPageCallback, on_page, s);

    // The toolbar and graph take the left 60 hundredths, the combo box and table the right 40. The
    // graph ends at 70 and the tabs fill the rest, so a widget used as a top neighbour has to be
    // created before it is attached.
    attach(s->toolbar, nullptr, 0, 60, -1);
    attach(s->combo, nullptr, 60, 100, -1);
    attach(s->graph, s->toolbar, 0, 60, 70);
    attach(s->table, s->toolbar, 60, 100, -1);
    attach(s->tabs, s->graph, 0, 100, -1);
    // attach() knows only positions for the lower edge, so the link to the form's bottom is added
    // here.
    XtVaSetValues(s->tabs, XmNbottomAttachment, XmATTACH_FORM, nullptr);

    // Children are managed from the inside out and the shell is shown last, so each parent knows
    // its children when it is laid out.
    Widget tabkids[] = {s->page0, s->page1, s->tab0, s->tab1};
    XtManageChildren(tabkids, 4);
    Widget kids[] = {s->toolbar, s->combo, s->graph, s->table, s->tabs};
    XtManageChildren(kids, 5);
    XtManageChild(s->form);
    xt_show(s->shell, 0, 0);
    return *s;
}

// A file that cannot be opened yields an empty string, which the callers notice as a mismatch or
// as a size that is too small.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string source_path(const char *rel)
{
    // Without the variable the path is taken from the current directory, so the test then has to
    // run from the top of the source tree.
    const char *src = getenv("XYL_SOURCE_DIR");
    return std::string(src ? src : ".") + "/" + rel;
}

TEST(SampleWindow, TreeMatchesGolden)
{
    Sample &s = sample();
    EXPECT_EQ(xt_tree(s.shell), read_file(source_path("platform/xrtkit/tests/sample_tree.golden")));
}

TEST(SampleWindow, ClickFiresActivate)
{
    Sample &s = sample();
    ASSERT_TRUE(xt_click(s.a));
    // The counter covers the whole life of the window, so another test that clicks A would change
    // the number expected here.
    EXPECT_EQ(s.activations, 1);
    // A click beside the button reaches another widget.
    ASSERT_TRUE(xt_click(s.c));
    EXPECT_EQ(s.activations, 1);
}

TEST(SampleWindow, ScreenshotIsWritten)
{
    Sample &s = sample();
    std::string path = xt_screenshot(s.shell, "sample-window");
    ASSERT_FALSE(path.empty());
    std::string png = read_file(path);
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with an 8-byte signature whose second to fourth bytes spell the name; the
    // first is not a letter, so it is skipped.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(SampleWindow, ToolbarOrdersByPosition)
{
    Sample &s = sample();
    XtRect a = xt_geometry(s.a), b = xt_geometry(s.b), c = xt_geometry(s.c);
    EXPECT_LT(b.x, a.x);
    EXPECT_LT(a.x, c.x);
    // Centred vertically in a toolbar as tall as its tallest child.
    EXPECT_EQ(xt_get_dim(s.toolbar, XmNheight), xt_get_dim(s.a, XmNheight));
    EXPECT_EQ(b.y, a.y);
    // A was created without a position, so this reads the default.
    EXPECT_EQ(xt_get_int(s.a, XmNxrtGearPosition), XRTGEAR_POSITION_LAST);
}

TEST(SampleWindow, FirstTabActiveAndItsPageAloneMapped)
{
    Sample &s = sample();
    EXPECT_EQ((Widget)xt_get_ptr(s.tabs, XmNxrtGearActiveTabWidget), s.tab0);
    EXPECT_EQ((Widget)xt_get_ptr(s.tabs, XmNxrtGearActivePageWidget), s.page0);
    EXPECT_TRUE(xt_mapped(s.page0));
    EXPECT_FALSE(xt_mapped(s.page1));
    // The hidden page stays managed and is merely unmapped, so a check for managed children cannot
    // tell which page is shown.
    EXPECT_TRUE(XtIsManaged(s.page1));
    // The page fills the area under the tabs.
    XtRect tabs = xt_geometry(s.tabs), page = xt_geometry(s.page0), tab = xt_geometry(s.tab1);
    // The page may overlap the tab by up to 2 pixels, and the width check below allows 10 for
    // borders.
    EXPECT_GE(page.y, tab.y + tab.height - 2);
    EXPECT_GT(page.width, tabs.width - 10);
}

TEST(SampleWindow, TabClickChangesPage)
{
    Sample &s = sample();
    ASSERT_TRUE(xt_click(s.tab1));
    // The exact list also shows that the tab made active when the window was built reported
    // nothing; only the click did, first changing and then changed.
    EXPECT_EQ(s.page_reasons, (std::vector<int>{XRTGEAR_REASON_PAGE_CHANGING, XRTGEAR_REASON_PAGE_CHANGED}));
    EXPECT_EQ((Widget)xt_get_ptr(s.tabs, XmNxrtGearActiveTabWidget), s.tab1);
    EXPECT_TRUE(xt_mapped(s.page1));
    EXPECT_FALSE(xt_mapped(s.page0));
    // The insensitive first tab takes no click.
    xt_click(s.tab0);
    EXPECT_EQ((Widget)xt_get_ptr(s.tabs, XmNxrtGearActiveTabWidget), s.tab1);
}

TEST(SampleWindow, ComboShowsPickList)
{
    Sample &s = sample();
    Widget cb = XrtGearComboGetComboBox(s.combo);
    ASSERT_NE(cb, nullptr);
    EXPECT_STREQ(XtName(cb), "comboBox");
    Widget list = xt_find(cb, "List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(xt_get_int(list, XmNitemCount), 3);
    // XtVaGetValues hands out the list's own table here, so it is not freed, unlike the texts made
    // by the two calls below.
    XmStringTable items = nullptr;
    XtVaGetValues(list, XmNitems, &items, nullptr);
    char *second = (char *)XmStringUnparse(items[1], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL);
    EXPECT_STREQ(second, "time");
    XtFree(second);
    EXPECT_EQ(xt_get_string(s.combo, XmNvalue), "time");
    EXPECT_EQ(xt_get_int(s.combo, XmNxrtGearPickListIndex), 1);
    char *shown = XmTextFieldGetString(xt_find(cb, "Text"));
    EXPECT_STREQ(shown, "time");
    XtFree(shown);
    // The list is the widget's copy.
    String *pl = (String *)xt_get_ptr(s.combo, XmNxrtGearPickList);
    ASSERT_NE(pl, nullptr);
    EXPECT_STREQ(pl[2], "current tid");
    EXPECT_EQ(pl[3], nullptr);
}

TEST(SampleWindow, RubberBandCallsModifyTwice)
{
    Sample &s = sample();
    // The last argument is the button and matches the translations in sample(). The motion in
    // between updates the band without calling on_modify, so two reasons arrive and not more.
    ASSERT_TRUE(xt_drag(s.graph, 60, 40, 150, 120, 2));
    EXPECT_EQ(s.modify_reasons, (std::vector<int>{XRT_REASON_MODIFY_START, XRT_REASON_MODIFY_END}));
    // A start the callback refuses draws no band and ends nothing.
    s.modify_reasons.clear();
    // Makes on_modify clear doit, so the same drag now ends after its first call.
    s.refuse_band = true;
    ASSERT_TRUE(xt_drag(s.graph, 60, 40, 150, 120, 2));
    EXPECT_EQ(s.modify_reasons, (std::vector<int>{XRT_REASON_MODIFY_START}));
    s.refuse_band = false;
}

TEST(SampleWindow, DataLineDrawnInItsColour)
{
    Sample &s = sample();
    // Handles pending expose events, so the pixels are read from a finished drawing.
    xt_pump();
    // The line from (0, 0) to (5, 10) is 9 pixels wide: its middle is red at
    // every depth.
    XrtMapResult p0, p1;
    ASSERT_TRUE(XrtUnmap(s.graph, XRT_DATASET1, 0.0, 0.0, &p0));
    ASSERT_TRUE(XrtUnmap(s.graph, XRT_DATASET1, 5.0, 10.0, &p1));
    // The mean of the two ends is the pixel of (2.5, 5), far from both point boxes, so only the
    // line can colour it.
    int mx = (p0.pix_x + p1.pix_x) / 2, my = (p0.pix_y + p1.pix_y) / 2;
    EXPECT_EQ(xt_pixel(s.graph, mx, my), 0xFF0000u);
    // The point at (10, 5) is a blue box.
    XrtMapResult p2;
    ASSERT_TRUE(XrtUnmap(s.graph, XRT_DATASET1, 10.0, 5.0, &p2));
    // (10, 5) lies on the right end of the axis, so the test looks one pixel to the left, still
    // well within a box of size 7.
    EXPECT_EQ(xt_pixel(s.graph, p2.pix_x - 1, p2.pix_y), 0x0000FFu);
    xt_screenshot(s.graph, "sample-graph");
}

TEST(SampleWindow, SettingTheSameDataAgainRedraws)
{
    Sample &s = sample();
    xt_pump();
    // Move the middle point down to (5, 0): the line now runs along the
    // bottom; setting the same data object again shows it.
    XrtDataSetPoint(s.data, 0, 1, 5, 0);
    XrtMapResult p;
    ASSERT_TRUE(XrtUnmap(s.graph, XRT_DATASET1, 2.5, 0.0, &p));
    // The change to the data alone draws nothing: the screen still has the old line, which passes
    // x = 2.5 at y = 5, far above this spot.
    EXPECT_NE(xt_pixel(s.graph, p.pix_x, p.pix_y - 2), 0xFF0000u);
    XtVaSetValues(s.graph, XmNxrtData, s.data, nullptr);
    xt_pump();
    // The line is 9 pixels wide and reaches about 4 to each side of its centre, so 2 pixels above
    // it is red.
    EXPECT_EQ(xt_pixel(s.graph, p.pix_x, p.pix_y - 2), 0xFF0000u);
}

TEST(SampleWindow, ResizeCallsResizeCallback)
{
    Sample &s = sample();
    std::vector<int> reasons;
    XtAddCallback(
        s.graph, XmNxrtResizeCallback,
        [](Widget, XtPointer client, XtPointer call) {
            ((std::vector<int> *)client)->push_back(((XrtAnyCallbackStruct *)call)->reason);
        },
        &reasons);
    // The graph's right edge is attached at 60 hundredths of the form, so widening the shell from
    // 640 to 700 widens the graph from about 384 to 420.
    XtVaSetValues(s.shell, XmNwidth, 700, nullptr);
    xt_pump();
    EXPECT_FALSE(reasons.empty());
    // at() throws on an empty vector, so a callback that never came fails the test without an
    // invalid read.
    EXPECT_EQ(reasons.at(0), XRT_REASON_RESIZE);
}

// A graph set up as the viewer's timeline: one row per vid with a grey
// grid line on every row, points without lines, red markers through the
// current point.
TEST(SampleWindow, TimelineLikeGraph)
{
    // Called for its side effect: it sets up the kit before the style conversion below.
    sample();
    XtApp &app = xt_app();
    Widget shell = XtVaAppCreateShell("timeline", "Timeline", topLevelShellWidgetClass, app.display, XmNwidth, 500,
                                      XmNheight, 300, nullptr);
    XrtDataStyle *grid = nullptr;
    // XrmValue holds the size before the address. The sizeof of a literal counts the terminator,
    // as a string source needs.
    XrmValue from{sizeof("(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0)"),
                  (XPointer) "(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0)"},
        to{sizeof grid, (XPointer)&grid};
    ASSERT_TRUE(XtConvertAndStore(shell, XtRString, &from, (char *)XmRXrtDataStyle, &to));
    // Created with no points: the sets have different lengths, two and one, and get them from the
    // calls below.
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, 2, 0);
    const float x0[] = {10, 60}, y0[] = {1, 3}, x1[] = {40}, y1[] = {2};
    XrtDataSetXValues(d, 0, 0, 2, x0);
    XrtDataSetYValues(d, 0, 0, 2, y0);
    XrtDataSetXValues(d, 1, 0, 1, x1);
    XrtDataSetYValues(d, 1, 0, 1, y1);
    XrtDataStyle dot = {XRT_LPAT_NONE, XRT_FPAT_NONE, "red", 0, XRT_POINT_DOT, "red", 7, 0, nullptr};
    XrtDataStyle box = {XRT_LPAT_NONE, XRT_FPAT_NONE, "blue", 0, XRT_POINT_BOX, "blue", 7, 0, nullptr};
    XrtDataStyle *styles[] = {&dot, &box, nullptr};
    XrtDataStyle marker = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "red", 2, XRT_POINT_BOX, "red", 7, 0, nullptr};
    // The Y axis runs from 0.5 to 3.5 with a tick of 1, which leaves half a row of space around
    // rows 1 to 3. The tick and number flags are turned off explicitly so that the given steps
    // apply.
    Widget g = XtVaCreateManagedWidget(
        "mainTimelineGraph", xtXrtGraphWidgetClass, shell, XmNxrtBorder, XRT_BORDER_3D_OUT, XmNxrtGraphBorder,
        XRT_BORDER_ETCHED_IN, XmNxrtXTitle, "time (milliseconds)", XmNxrtYTitle, "virtual threads (vid)",
        XmNxrtYTitleRotation, XRT_ROTATE_90, XmNxrtXGrid, XrtFloatToArgVal(3.40282e38), XmNxrtYGridDataStyle, grid,
        XmNxrtXAxisMin, XrtFloatToArgVal(0.0), XmNxrtXAxisMax, XrtFloatToArgVal(100.0), XmNxrtYAxisMin,
        XrtFloatToArgVal(0.5), XmNxrtYAxisMax, XrtFloatToArgVal(3.5), XmNxrtYTick, XrtFloatToArgVal(1.0),
        XmNxrtYTickUseDefault, False, XmNxrtYNum, XrtFloatToArgVal(1.0), XmNxrtYNumUseDefault, False,
        XmNxrtDataStyles, styles, XmNxrtData, d, XmNxrtXMarkerMethod, XRT_MARKER_METHOD_VALUE, XmNxrtXMarkerShow,
        True, XmNxrtYMarkerShow, True, XmNxrtMarkerDataStyle, &marker, XmNxrtXMarker, XrtFloatToArgVal(40.0),
        XmNxrtYMarker, XrtFloatToArgVal(2.0), nullptr);
    xt_show(shell, 600, 0);
    XrtMapResult row1, pt, mk;
    ASSERT_TRUE(XrtUnmap(g, XRT_DATASET1, 80.0, 1.0, &row1));
    // The grid line of row 1 away from points and markers.
    EXPECT_EQ(xt_pixel(g, row1.pix_x, row1.pix_y), 0xBEBEBEu);
    ASSERT_TRUE(XrtUnmap(g, XRT_DATASET1, 60.0, 3.0, &pt));
    EXPECT_EQ(xt_pixel(g, pt.pix_x, pt.pix_y), 0xFF0000u);
    // The markers cross at (40, 2), over the blue box of set 1.
    ASSERT_TRUE(XrtUnmap(g, XRT_DATASET1, 40.0, 2.0, &mk));
    // 30 pixels below the crossing the box has ended, so the red there can come only from the
    // vertical marker.
    EXPECT_EQ(xt_pixel(g, mk.pix_x, mk.pix_y + 30), 0xFF0000u);
    // 3 pixels off in both directions clears the 2-pixel markers but is still inside the box of
    // size 7.
    EXPECT_EQ(xt_pixel(g, mk.pix_x + 3, mk.pix_y + 3), 0x0000FFu);
    XrtPickResult r;
    // The pick lies 2 pixels off each way, a distance of about 2.8, so the single point of set 1
    // has to win.
    ASSERT_TRUE(XrtPick(g, XRT_DATASET1, mk.pix_x + 2, mk.pix_y - 2, &r, XRT_PICK_FOCUS_XY));
    EXPECT_EQ(r.set, 1);
    EXPECT_EQ(r.point, 0);
    EXPECT_LT(r.distance, 6);
    xt_screenshot(shell, "timeline-graph");
}

TEST(SampleWindow, PickFindsNearestPoint)
{
    Sample &s = sample();
    XrtMapResult p;
    ASSERT_TRUE(XrtUnmap(s.graph, XRT_DATASET1, 5.0, 10.0, &p));
    XrtPickResult r;
    // The target is point 1, which sample() puts at (5, 10). An offset of 3 and 2 pixels is about
    // 3.6 away, hence the limit of 4.
    ASSERT_TRUE(XrtPick(s.graph, XRT_DATASET1, p.pix_x + 3, p.pix_y + 2, &r, XRT_PICK_FOCUS_XY));
    EXPECT_EQ(r.set, 0);
    EXPECT_EQ(r.point, 1);
    EXPECT_LE(r.distance, 4);
    XrtMapResult m;
    // XrtMap is the inverse of XrtUnmap, but the step through whole pixels loses a little, so the
    // values are compared with a tolerance.
    ASSERT_TRUE(XrtMap(s.graph, XRT_DATASET1, p.pix_x, p.pix_y, &m));
    EXPECT_NEAR(m.x, 5.0, 0.1);
    EXPECT_NEAR(m.y, 10.0, 0.1);
}

} // namespace
