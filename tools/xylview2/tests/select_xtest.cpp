// The current event, the selection, the event table, navigation and
// bookmarks on the real windows under Xvfb, driven by XTest clicks at the
// pixels the kit maps the events to, over a small sparse hand-made trace:
// 12 events 10 ms apart on three rows, probes "alpha" (count int32, label
// string), "beta" (ratio float64, flags uint32) and "gamma" (no fields).
#include <gtest/gtest.h>

#include <X11/IntrinsicP.h>
#include <Xm/PushB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xrt/Gear.h>
#include <Xrt/Graph.h>
#include <Xrt/Table.h>

#include <string>

#include "axis.h"
#include "bookmark.h"
#include "etable.h"
#include "fixture.h"
#include "navigate.h"
#include "probepoint_ctl.h"
#include "select.h"
#include "select_xfixture.h"
#include "xtest.h"
#include "pan.h"
#include "scale.h"
#include "scroll.h"
#include "zoom.h"
#include "xylu_api.h"
#include "xylview_globals.h"

using namespace xylu_fixture;

namespace {

// Event i has probe i % 3, vid 1 + i % 3 and time 10 * i ms, and the numbers in the tests follow
// from that: event 7 is a beta event of vid 2 at 70 ms.
constexpr int NEV = 12;
// Columns: the 7 fixed, then the union sorted by name.
constexpr int C_NAME = 0, C_TIME = 1, C_VID = 6, C_COUNT = 7, C_FLAGS = 8, C_LABEL = 9, C_RATIO = 10;

// 100 letters, more than the 63 characters a cell shows, so the cut can be seen. The alphabet
// repeats, which makes a wrong starting point or a lost letter show as well.
std::string s_long_label()
{
    std::string s;
    for (int i = 0; i < 100; i++)
        s += (char)('a' + i % 26);
    return s;
}

// A failed write is recorded but does not stop the caller. The path comes back either way, and the
// load that follows is what fails.
std::string make_trace(const temp_dir &d, const std::string &name = "sel.xyl")
{
    hand_trace t;
    t.probes.push_back(probe_of("alpha", {{"count", 5}, {"label", 14}}));
    // ratio is declared before flags, yet flags gets column 8 and ratio column 10: the columns
    // follow the sorted union, not the order of declaration.
    t.probes.push_back(probe_of("beta", {{"ratio", 12}, {"flags", 8}}));
    t.probes.push_back(probe_of("gamma"));
    // Event 0 carries count -1 so that a negative int32 is shown with its sign. The other alpha
    // events carry their own index, and gamma events keep the empty value list because their probe
    // has no fields.
    for (int i = 0; i < NEV; i++) {
        int p = i % 3;
        std::vector<hand_value> v;
        if (p == 0)
            v = {hand_value(i == 0 ? -1 : i), hand_value(s_long_label().c_str())};
        else if (p == 1)
            v = {hand_value(1.5), hand_value(255)};
        // Times are in nanoseconds while cells and markers are in milliseconds: event 4 is written
        // at 40000000 and read back as 40.
        t.events.push_back(event_of(p, 1 + i % 3, (int64_t)i * 10000000, v));
    }
    std::string path = d.path + "/" + name;
    std::string err;
    EXPECT_TRUE(write_hand_trace(path, t, &err)) << err;
    return path;
}

// The trace index of the current event, or -1 with none, so that a failed comparison prints a
// number and not a pointer.
int cur()
{
    return G_cur_evt ? xylu_event_index(G_cur_evt) : -1;
}

// False when the event has no pixel or the click could not be made. Pending X events are handled
// before the return, so callers can check the selection at once.
bool click_event(int i, unsigned mods = 0)
{
    int x, y;
    if (!sel_event_pixel(i, &x, &y))
        return false;
    bool ok = xt_click(G_graph, x, y, 1, mods);
    xt_pump();
    return ok;
}

// Changes the time window as a zoom would: the limits go into the axis model first, and then the
// graph and the bars are brought in line with it. The y limits stay as they are, though the y bars
// are refreshed too.
void set_view(double xlo, double xhi)
{
    G_x_axis->view_min = xlo;
    G_x_axis->view_max = xhi;
    zoom_update_zoom();
    for (yv_axis_t *a : {G_x_axis, G_y_axis}) {
        scroll_update_scrollbar(a);
        scale_update_scalebar(a);
    }
    xt_pump();
}

// Each test gets a fresh trace file and load, so it begins with event 0 as its one selected row.
// TearDown unloads while d still exists, since members are destroyed after it.
class Select : public ::testing::Test {
protected:
    temp_dir d;
    std::string path;
    void SetUp() override
    {
        path = make_trace(d);
        ASSERT_TRUE(sel_load(path));
    }
    void TearDown() override { sel_unload(); }
};

TEST_F(Select, LoadMakesEventZeroCurrentWithOneRowAndItsColumns)
{
    EXPECT_EQ(cur(), 0);
    EXPECT_EQ(select_set_size(), 1);
    EXPECT_EQ(sel_rows(), 1);
    EXPECT_EQ(xt_get_int(etable_widget(), XmNxrtTblNumColumns), 11);
    EXPECT_EQ(sel_cell(0, C_NAME), "alpha");
    EXPECT_EQ(sel_cell(0, C_TIME), "0.000000");
    EXPECT_EQ(sel_cell(0, C_VID), "1");
    EXPECT_EQ(sel_cell(0, C_COUNT), "-1");
    // The label is longer than a cell's text may be: the first 63 of its 100 characters are kept.
    EXPECT_EQ(sel_cell(0, C_LABEL), s_long_label().substr(0, 63));
    EXPECT_EQ(sel_cell(0, C_FLAGS), "");
    // alpha's columns shown, beta's hidden until a beta event is selected.
    EXPECT_GT(sel_column_width(C_COUNT), 0);
    EXPECT_GT(sel_column_width(C_LABEL), 0);
    EXPECT_EQ(sel_column_width(C_FLAGS), 0);
    EXPECT_EQ(sel_column_width(C_RATIO), 0);
    // The markers on event 0, the method "time".
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtXMarker), 0.0f);
    // The y marker is the vid less G_start_vid: 1 - 0 = 1 here.
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtYMarker), 1.0f);
    EXPECT_EQ(G_nav_method, 1);
    EXPECT_EQ(xt_get_int(mainShell->mainNavComboBox, XmNxrtGearPickListIndex), 1);
    EXPECT_EQ(xt_get_string(mainShell->mainNavComboBox, XmNvalue), "time");
    xt_screenshot(mainShell->mainShell, "select-loaded");
}

TEST_F(Select, PlainClickReplacesAndShiftClickAdds)
{
    // Event 4 is beta (4 % 3 = 1) with vid 2 at 40 ms, which gives the markers 40 and 2 checked
    // below.
    ASSERT_TRUE(click_event(4));
    EXPECT_EQ(cur(), 4);
    EXPECT_EQ(sel_rows(), 1);
    EXPECT_EQ(sel_cell(0, C_NAME), "beta");
    EXPECT_EQ(sel_cell(0, C_RATIO), "1.500000");
    EXPECT_EQ(sel_cell(0, C_FLAGS), "0xff");
    EXPECT_GT(sel_column_width(C_RATIO), 0);
    EXPECT_EQ(sel_column_width(C_COUNT), 0);  // hidden again by the clear
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtXMarker), 40.0f);
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtYMarker), 2.0f);
    // The same event is added twice on purpose: the selection keeps duplicates, so one row becomes
    // three, and rows 1 and 2 must agree in each column.
    ASSERT_TRUE(click_event(7, XT_SHIFT));
    ASSERT_TRUE(click_event(7, XT_SHIFT));
    EXPECT_EQ(sel_rows(), 3);
    EXPECT_EQ(select_set_size(), 3);
    EXPECT_EQ(cur(), 7);
    for (int c = 0; c < 11; c++)
        EXPECT_EQ(sel_cell(1, c), sel_cell(2, c)) << c;
    EXPECT_EQ(sel_cell(1, C_TIME), "70.000000");
    xt_screenshot(mainShell->mainShell, "select-shift-click");
    // Far from every point: nothing changes.
    int x, y;
    ASSERT_TRUE(sel_event_pixel(7, &x, &y));
    xt_click(G_graph, x + 30, y, 1, 0);
    xt_pump();
    EXPECT_EQ(sel_rows(), 3);
    EXPECT_EQ(cur(), 7);
}

TEST_F(Select, NextAndPreviousAtTheEndsAndWithOneOrTwoSelected)
{
    // Previous at the first event does nothing.
    ASSERT_TRUE(xt_click(mainShell->mainToolbarPrevB));
    xt_pump();
    EXPECT_EQ(cur(), 0);
    EXPECT_EQ(sel_rows(), 1);
    // Next with one selected replaces the row.
    ASSERT_TRUE(xt_click(mainShell->mainToolbarNextB));
    xt_pump();
    EXPECT_EQ(cur(), 1);
    EXPECT_EQ(sel_rows(), 1);
    EXPECT_EQ(sel_cell(0, C_NAME), "beta");
    // With two selected Next appends.
    ASSERT_TRUE(click_event(3, XT_SHIFT));
    EXPECT_EQ(sel_rows(), 2);
    ASSERT_TRUE(xt_click(mainShell->mainToolbarNextB));
    xt_pump();
    EXPECT_EQ(cur(), 4);
    EXPECT_EQ(sel_rows(), 3);
    EXPECT_EQ(sel_cell(2, C_TIME), "40.000000");
    // Next at the last event does nothing.
    select_clear_selection();
    select_event_by_evtptr(xylu_event_by_index(G_tfp, NEV - 1));
    ASSERT_TRUE(xt_click(mainShell->mainToolbarNextB));
    xt_pump();
    EXPECT_EQ(cur(), NEV - 1);
    EXPECT_EQ(sel_rows(), 1);
    // "current probe" (position 1 in the list, reason 232): alpha to alpha.
    XrtGearMenuCallbackStruct cb = {XRTGEAR_REASON_MENU, nullptr, 1, (String) "current probe"};
    // The callbacks are called directly with a made-up structure, which lets the next call pass a
    // reason the list itself would not give here.
    XtCallCallbacks(mainShell->mainNavComboBox, XmNxrtGearMenuCallback, &cb);
    EXPECT_EQ(G_nav_method, 0);
    // With another reason the position 3 must be ignored, so the method stays 0.
    XrtGearMenuCallbackStruct other = {XRTGEAR_REASON_MENU + 1, nullptr, 3, (String) "x"};
    XtCallCallbacks(mainShell->mainNavComboBox, XmNxrtGearMenuCallback, &other);
    EXPECT_EQ(G_nav_method, 0);
    ASSERT_TRUE(xt_click(mainShell->mainToolbarPrevB));
    xt_pump();
    // Event 11 is a gamma event, and the one before it of the same probe is three back: 8. The
    // method "time" would have given 10.
    EXPECT_EQ(cur(), NEV - 1 - 3);
    EXPECT_EQ(sel_cell(0, C_NAME), "gamma");
}

TEST_F(Select, InsideTheViewMovesOnlyTheMarkersOutsideItIsCentredOrAgainstTheEnd)
{
    set_view(0, 30);
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 2));  // 20 ms: inside
    EXPECT_DOUBLE_EQ(G_x_axis->view_min, 0);
    EXPECT_DOUBLE_EQ(G_x_axis->view_max, 30);
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtXMarker), 20.0f);
    // The window keeps its width of 30: 60 - 15 = 45 and 60 + 15 = 75.
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 6));  // 60 ms: centred
    EXPECT_DOUBLE_EQ(G_x_axis->view_min, 45);
    EXPECT_DOUBLE_EQ(G_x_axis->view_max, 75);
    // The graph's own axis must follow the model, not just the fields of G_x_axis. It holds
    // floats, hence the looser comparison.
    EXPECT_FLOAT_EQ(xt_get_float(G_graph, XmNxrtXAxisMin), 45.0f);
    // Centring would ask for 95 to 125. The window is shifted back to end at the axis maximum and
    // does not shrink.
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 11));  // 110 ms: at the end
    EXPECT_DOUBLE_EQ(G_x_axis->view_max, G_x_axis->max);
    EXPECT_DOUBLE_EQ(G_x_axis->view_min, G_x_axis->max - 30);
    // Centring would ask for -5 to 25, so the window is shifted to 0 to 30.
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 1));  // 10 ms: against the start
    EXPECT_DOUBLE_EQ(G_x_axis->view_min, 0);
    EXPECT_DOUBLE_EQ(G_x_axis->view_max, 30);
}

TEST_F(Select, TableRowClickMakesItsEventCurrentOnceAfterReloads)
{
    // Two more loads: the select callback stays registered once.
    ASSERT_TRUE(sel_load(path));
    ASSERT_TRUE(sel_load(path));
    XtCallbackList list = nullptr;
    // Xt hands out a list that ends with a null callback. It belongs to the toolkit and must not
    // be freed.
    XtVaGetValues(etable_widget(), XmNxrtTblSelectCallback, &list, nullptr);
    int n = 0;
    for (; list && list[n].callback; n++) {
    }
    EXPECT_EQ(n, 1);
    // These two are added to event 0 of the load, so the rows are events 0, 5 and 9 from the top.
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 5));
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 9));
    ASSERT_EQ(sel_rows(), 3);
    EXPECT_EQ(cur(), 9);
    // Find row 2 by clicking down the first column.
    Widget t = etable_widget();
    XtRect g = xt_geometry(t);
    bool found = false;
    // The row positions are not known here, so the clicks go down in steps of 4 pixels until event
    // 5 is current. Clicks on the way may make event 0 current, but must not change the number of
    // rows.
    for (int y = 4; y < (int)g.height && !found; y += 4) {
        xt_click(t, 20, y);
        xt_pump();
        if (cur() == 5)
            found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(sel_rows(), 3);
    // Another reason or a row past the selection changes nothing.
    XrtTblSelectCallbackStruct cb = {XRTTBL_REASON_SELECT, nullptr, 7, 0};
    XtCallCallbacks(t, XmNxrtTblSelectCallback, &cb);
    EXPECT_EQ(cur(), 5);
    // Row 0 is valid here, so the reason alone can be what leaves event 5 current. The last call,
    // with the same row and the right reason, shows that row 0 is otherwise accepted.
    cb = {XRTTBL_REASON_SELECT + 1, nullptr, 0, 0};
    XtCallCallbacks(t, XmNxrtTblSelectCallback, &cb);
    EXPECT_EQ(cur(), 5);
    cb = {XRTTBL_REASON_SELECT, nullptr, 0, 0};
    XtCallCallbacks(t, XmNxrtTblSelectCallback, &cb);
    EXPECT_EQ(cur(), 0);
}

TEST_F(Select, NestedSuspendAndResume)
{
    EXPECT_EQ(xt_get_int(etable_widget(), XmNxrtTblRepaint), XRTTBL_REPAINT_ON);
    // Suspending returns the repaint state it found, and resuming puts back the state it is given.
    // Pairs must therefore be closed in reverse order: the inner resume restores OFF, and the
    // table repaints again after the outer one.
    int outer = etable_suspend_updates();
    int inner = etable_suspend_updates();
    EXPECT_EQ(outer, XRTTBL_REPAINT_ON);
    EXPECT_EQ(inner, XRTTBL_REPAINT_OFF);
    etable_resume_updates(inner);
    EXPECT_EQ(xt_get_int(etable_widget(), XmNxrtTblRepaint), XRTTBL_REPAINT_OFF);
    etable_resume_updates(outer);
    EXPECT_EQ(xt_get_int(etable_widget(), XmNxrtTblRepaint), XRTTBL_REPAINT_ON);
}

TEST(SelectMinusZ, VidColumnAndRowsCountFromZero)
{
    temp_dir d;
    // Not on the Select fixture, because that loads with start vid 0. With 1, a vid of 1 is shown
    // as 0 in both the table and the graph.
    ASSERT_TRUE(sel_load(make_trace(d), 1));
    EXPECT_EQ(sel_cell(0, C_VID), "0");
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtYMarker), 0.0f);
    // Rows -0.5..2.5; a window of one row around row 0 moves for vid 3.
    G_y_axis->view_min = -0.5;
    G_y_axis->view_max = 0.5;
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 2));  // vid 3: row 2
    // The window keeps its height of 1 around row 2, which is 3 - 1: from 1.5 to 2.5.
    EXPECT_DOUBLE_EQ(G_y_axis->view_max, 2.5);
    EXPECT_DOUBLE_EQ(G_y_axis->view_min, 1.5);
    sel_unload();
    // G_start_vid is a global and would outlast this test.
    G_start_vid = 0;
}

TEST_F(Select, ProbePointsFireOncePerOccasion)
{
    xyl_ppctl_attach();
    xyl_ppctl_clear();
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 6));  // outside nothing: full view
    for (const char *n : {"gettabledata", "show_cols_start", "show_cols_end", "add_rows_start",
                          "select_mark_current_event", "etable_resume_updates", "make_visible_start",
                          "make_visible_end", "mark_current_set_scroll", "update_markers",
                          "etable_show_userdata_cols_start", "etable_show_userdata_cols_end"})
        EXPECT_EQ(xyl_ppctl_count_named(n), 1) << n;
    // One firing for each of the four fields of the union, whether or not the event's probe has
    // the field.
    EXPECT_EQ(xyl_ppctl_count_named("gettableslot"), 4);
    EXPECT_EQ(xyl_ppctl_count_named("zoom_update_zoom"), 0);  // inside the view
    EXPECT_EQ(xyl_ppctl_count_named("etable_suspend_updates_start"), 1);
    EXPECT_EQ(xyl_ppctl_count_named("etable_resume_updates_end"), 1);
    // The index slot: alpha has count at 1 and label at 2, -1 for beta's.
    std::vector<long> idx;
    char name[64];
    for (int i = 0; i < xyl_ppctl_count(); i++)
        if (std::string(xyl_ppctl_name(i, name, sizeof name)) == "gettableslot")
            idx.push_back((long)xyl_ppctl_firing(i)->slots[0]);
    // The firings come in column order: count, flags, label, ratio. The size is asserted first
    // because the indexes below would otherwise run past the end.
    ASSERT_EQ(idx.size(), 4u);
    EXPECT_EQ(idx[1], -1);  // flags
    EXPECT_EQ(idx[3], -1);  // ratio
    EXPECT_GE(idx[0], 0);
    EXPECT_GE(idx[2], 0);
    EXPECT_NE(idx[0], idx[2]);
    set_view(0, 20);
    // Cleared after set_view, which calls zoom_update_zoom itself and would add to the counts
    // below.
    xyl_ppctl_clear();
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 9));  // outside: the window moves
    for (const char *n : {"pan_panner_update", "zoom_update_zoom", "zoom_update_zoom_end"})
        EXPECT_EQ(xyl_ppctl_count_named(n), 1) << n;
    xyl_ppctl_clear();
    select_clear_selection();
    for (const char *n : {"etable_clear_start", "etable_clear_end", "s_table_remove_userdata_cols_start",
                          "s_table_remove_userdata_cols_end"})
        EXPECT_EQ(xyl_ppctl_count_named(n), 1) << n;
    xyl_ppctl_detach();
}

// ---- Bookmarks ----------------------------------------------------------------

std::vector<Widget> bookmark_children()
{
    // The child list is the menu's own storage, so the widgets are copied out and the list is not
    // freed.
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(mainShell->mainBookmarkM, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    std::vector<Widget> v;
    // Xt destroys widgets in two phases, and a button marked for destruction can still be listed
    // as a child. Without this test such buttons would be counted as bookmarks.
    for (Cardinal i = 0; i < n; i++)
        if (!kids[i]->core.being_destroyed)
            v.push_back(kids[i]);
    return v;
}

// Adds a bookmark through the prompt: its text set, OK pressed with XTest.
void add_bookmark(const char *name)
{
    bookmark_add();
    Widget p = bookmark_prompt();
    // A failed assertion returns from this helper and not from the calling test, which goes on to
    // its own checks of the buttons.
    ASSERT_NE(p, nullptr);
    xt_pump();
    XmTextSetString(XmSelectionBoxGetChild(p, XmDIALOG_TEXT), (char *)name);
    Widget ok = XmSelectionBoxGetChild(p, XmDIALOG_OK_BUTTON);
    xt_pump();
    ASSERT_TRUE(xt_click(ok));
    xt_pump();
    EXPECT_FALSE(XtIsManaged(p));
}

// Runs the button's activate callbacks without opening the menu. They get null as call data.
void restore(Widget button)
{
    XtCallCallbacks(button, XmNactivateCallback, nullptr);
    xt_pump();
}

TEST_F(Select, BookmarksRestoreRowsCurrentEventAndViews)
{
    xyl_ppctl_attach();
    xyl_ppctl_clear();
    set_view(20, 50);
    G_y_axis->view_min = 1.5;
    G_y_axis->view_max = 2.5;
    zoom_update_zoom();
    select_clear_selection();
    // Chosen out of time order, so that a restore that sorts its rows is noticed. Events 3 and 5
    // lie on rows 1 and 3, outside the y window of 1.5 to 2.5, so selecting them moves that
    // window.
    for (int i : {3, 5, 4})
        select_event_by_evtptr(xylu_event_by_index(G_tfp, i));
    // The current event is made the middle row instead of the last one selected, so a restore that
    // simply ends on the last row fails.
    G_cur_evt = xylu_event_by_index(G_tfp, 5);
    select_mark_current_event();
    for (yv_axis_t *a : {G_x_axis, G_y_axis}) {
        scroll_update_scrollbar(a);
        scale_update_scalebar(a);
    }
    xt_pump();
    // Copied by value after the selecting, since that may have moved the window: the restored
    // limits are compared with these and not with the numbers set above.
    yv_axis_t x0 = *G_x_axis, y0 = *G_y_axis;
    const Widget bars[4] = {mainShell->mainXScrollbar, mainShell->mainYScrollbar, mainShell->mainXScale,
                            mainShell->mainYScale};
    // Bars 0 and 1 are the scrollbars, which also have a slider size to compare. Bars 2 and 3 are
    // the x and y scales.
    int recorded[4], sliders[2];
    for (int i = 0; i < 4; i++)
        recorded[i] = xt_get_int(bars[i], XmNvalue);
    for (int i = 0; i < 2; i++)
        sliders[i] = xt_get_int(bars[i], XmNsliderSize);
    // An empty name is accepted, and the button is then called "Bookmark".
    add_bookmark("");
    EXPECT_EQ(xyl_ppctl_count_named("add_bookmark_start"), 1);
    EXPECT_EQ(xyl_ppctl_count_named("add_bookmark_end"), 1);
    xyl_ppctl_detach();
    auto kids = bookmark_children();
    // The Add button and the separator come first, so the first bookmark is child 2.
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_STREQ(XtName(kids[2]), "Bookmark");
    EXPECT_EQ(xt_get_xmstring(kids[2], XmNlabelString), "Bookmark");

    // A second view under a name that repeats.
    select_clear_selection();
    set_view(80, 110);
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 10));
    add_bookmark("same");
    add_bookmark("same");  // the same view again: a third button
    select_clear_selection();
    // The view and the selection are moved away from both bookmarks, so that what is checked next
    // can come from the restore alone.
    set_view(0, 110);
    select_event_by_evtptr(xylu_event_by_index(G_tfp, 0));
    kids = bookmark_children();
    ASSERT_EQ(kids.size(), 5u);
    EXPECT_STREQ(XtName(kids[3]), "same");
    EXPECT_STREQ(XtName(kids[4]), "same");

    restore(kids[2]);
    ASSERT_EQ(sel_rows(), 3);
    EXPECT_EQ(sel_cell(0, C_TIME), "30.000000");
    EXPECT_EQ(sel_cell(1, C_TIME), "50.000000");
    EXPECT_EQ(sel_cell(2, C_TIME), "40.000000");
    EXPECT_EQ(cur(), 5);
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtXMarker), 50.0f);
    EXPECT_EQ(xt_get_float(G_graph, XmNxrtYMarker), 3.0f);
    EXPECT_DOUBLE_EQ(G_x_axis->view_min, x0.view_min);
    EXPECT_DOUBLE_EQ(G_x_axis->view_max, x0.view_max);
    EXPECT_DOUBLE_EQ(G_y_axis->view_min, y0.view_min);
    EXPECT_DOUBLE_EQ(G_y_axis->view_max, y0.view_max);
    EXPECT_FLOAT_EQ(xt_get_float(G_graph, XmNxrtXAxisMin), 20.0f);
    EXPECT_FLOAT_EQ(xt_get_float(G_graph, XmNxrtXAxisMax), 50.0f);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(xt_get_int(bars[i], XmNvalue), recorded[i]) << XtName(bars[i]);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(xt_get_int(bars[i], XmNsliderSize), sliders[i]) << XtName(bars[i]);
    // The model's scale values must be restored together with the widgets, or the two would
    // disagree.
    EXPECT_EQ(G_x_axis->scale_value, recorded[2]);
    EXPECT_EQ(G_y_axis->scale_value, recorded[3]);
    xt_screenshot(mainShell->mainShell, "select-bookmark-restored");

    restore(kids[3]);
    ASSERT_EQ(sel_rows(), 1);
    EXPECT_EQ(cur(), 10);
    EXPECT_DOUBLE_EQ(G_x_axis->view_min, 80);
    EXPECT_DOUBLE_EQ(G_x_axis->view_max, 110);
    // Going back to the first bookmark after the second shows that a restore does not use up or
    // alter what was saved.
    restore(kids[2]);  // any number of times
    EXPECT_EQ(sel_rows(), 3);
    EXPECT_DOUBLE_EQ(G_x_axis->view_min, 20);

    // Another load: only "Add Bookmark" and the separator remain.
    ASSERT_TRUE(sel_load(path));
    kids = bookmark_children();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0], mainShell->mainBookmarkAddB);
}

TEST_F(Select, CancelAddsNothing)
{
    bookmark_add();
    Widget p = bookmark_prompt();
    xt_pump();
    ASSERT_TRUE(xt_click(XmSelectionBoxGetChild(p, XmDIALOG_CANCEL_BUTTON)));
    xt_pump();
    // Cancel must leave no name behind and no button beyond the two fixed children.
    EXPECT_EQ(bookmark_name, nullptr);
    EXPECT_EQ(bookmark_children().size(), 2u);
}

}  // namespace
