// X tests of the dataset menu, the drawing, picking, the axis menus and
// the latency table, through the real objects on the sample job.
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>
#include <cstring>
#include <string>

#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xrt/Gear.h>
#include <Xrt/Graph.h>
#include <Xrt/Table.h>
#include <Xrt/Xrt.h>

#include "aspec.h"
#include "collect.h"
#include "dataset.h"
#include "defs.h"
#include "dsu_api.h"
#include "histogram.h"
#include "ivedit.h"
#include "intervals_fixture.h"
#include "plot.h"
#include "select.h"
#include "table.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

// Each test runs on plot windows that are built once per process and on a trace loaded afresh in
// SetUp. The tests add datasets with collect_activity or collect_singleton, which fill the global
// plotMenu and make the new entry current, then read the result back from the widgets, the graph's
// data pointer and plotMenu itself. Since the widgets and plotMenu outlive a test, a test that
// leaves the scatter tab or changes plot_type puts it back before it ends. The load in SetUp is
// what empties the dataset menu between tests.
struct Plot : ::testing::Test {
    std::string trace;
    void SetUp() override
    {
        // The widgets, the registered action and the translation last as long as the process, so a
        // second pass would build the windows twice. Only the trace is renewed for each test.
        static bool built = false;
        if (!built) {
            build_windows();
            defs_init_setup();
            static XtActionsRec act[] = {{(String) "plot_pick_activity", plot_pick_activity}};
            XtAppAddActions(XtWidgetToApplicationContext(plotShell->plotShell), act, 1);
            // XtOverrideTranslations replaces just the binding it names and keeps the graph's
            // others. The action name in the table is resolved through the application context, so
            // it is registered there first.
            XtOverrideTranslations(plotShell->plotGraph,
                                   XtParseTranslationTable("<Btn1Up>: plot_pick_activity()"));
            built = true;
        }
        std::string error;
        trace = sample_trace(&error);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // trace.
        ASSERT_FALSE(trace.empty()) << error;
        xt_show(plotShell->plotShell);
        ASSERT_TRUE(load_for_intervals(trace));
    }
    // The first definitions (two probes) that give activities.
    std::vector<yv_interval *> two_probe(size_t n)
    {
        // Returns at most n definitions in list order, and fewer when the list runs out, so
        // callers check the size before indexing. The pointers still belong to G_intervals, and a
        // caller that reloads the trace has to fetch them again.
        std::vector<yv_interval *> out;
        for (yv_interval *iv = G_intervals; iv && out.size() < n; iv = iv->next)
            if (iv->probe2)
                out.push_back(iv);
        return out;
    }
    XrtData *graph_data()
    {
        // Gives the pointer the graph holds, not a copy, so tests can compare it with an
        // interval's plot_data to tell which dataset is drawn.
        XrtData *d = nullptr;
        XtVaGetValues(plotShell->plotGraph, XmNxrtData, &d, NULL);
        return d;
    }
    Widget history(Widget om)
    {
        Widget w = nullptr;
        // For an option menu, XmNmenuHistory is the entry last chosen, which is what the user sees
        // as the current choice.
        XtVaGetValues(om, XmNmenuHistory, &w, NULL);
        return w;
    }
    int count(yv_interval *iv) { return dsu_ds_act_get_count(iv->dataset); }
};

TEST_F(Plot, AddingDrawsAScatterWithTheNewDatasetAxes)
{
    auto ivs = two_probe(1);
    ASSERT_EQ(ivs.size(), 1u);
    yv_interval *iv = ivs[0];
    collect_activity(iv);
    ASSERT_TRUE(iv->dataset);
    ASSERT_GT(count(iv), 0);
    EXPECT_EQ(plotMenu.count, 1);
    ASSERT_TRUE(plotMenu.get_current_plot_menuitem());
    EXPECT_EQ(plotMenu.get_current_dataset(), iv);
    Widget b = plotMenu.get_current_plot_menuitem()->button;
    // The number in brackets is 2 for a definition with two probes. A single-probe dataset gets 1,
    // as in "mark[1]".
    EXPECT_EQ(label_text(b), std::string(iv->name) + "[2]");
    EXPECT_EQ(history(plotShell->plotIntervalOM), b);
    EXPECT_TRUE(XtIsSensitive(plotShell->plotScatterTab));
    // x "Second Event" with "time", y "Latency".
    EXPECT_EQ(history(plotShell->xControlMajorOptionMenu), plotShell->xEvent2MenuItem);
    // With a dataset current, the event entries carry the probe names in place of their generic
    // labels. The axis title is built from the same name, so a probe called "p" gives "p : time
    // (ms)".
    EXPECT_EQ(label_text(plotShell->xEvent2MenuItem), xylu_probe_name(iv->probe2));
    EXPECT_EQ(label_text(history(plotShell->xControlMinorOptionMenu)), "time");
    EXPECT_EQ(history(plotShell->yControlMajorOptionMenu), plotShell->yLatencyMenuItem);
    EXPECT_EQ(std::string(plot_x_title()), std::string(xylu_probe_name(iv->probe2)) + " : time (ms)");
    EXPECT_STREQ(plot_y_title(), "Latency (ms)");
    XrtData *d = graph_data();
    ASSERT_TRUE(d);
    EXPECT_EQ(d, iv->plot_data);
    // There is one point per activity, in the order of iv->activities. The picking test depends on
    // this when it uses a point's index as an activity index.
    EXPECT_EQ(XrtDataNPoints(d, 0), count(iv));
    EXPECT_EQ(plot_refresh_item(), plotMenu.get_current_plot_menuitem());
    // Adding again changes nothing.
    EXPECT_EQ(plotMenu.add_plot_menuitem(iv), 0);
    EXPECT_EQ(plotMenu.count, 1);
    xt_pump();
    xt_screenshot(plotShell->plotShell, "plot-scatter");
}

// Collecting makes the new entry current, so after three calls the current one is ivs[2] at index
// 2. The removals then cover a current entry with a lower neighbour, an entry that is not current,
// and the only entry left.
TEST_F(Plot, RemovalDrawsTheNeighbourAndTheLastLeavesTheBlankState)
{
    auto ivs = two_probe(3);
    ASSERT_EQ(ivs.size(), 3u);
    for (auto *iv : ivs)
        collect_activity(iv);
    ASSERT_EQ(plotMenu.count, 3);
    // Current at index 2 goes: index 1 becomes current and is drawn.
    plotMenu.remove_plot_menuitem(ivs[2]);
    EXPECT_EQ(plotMenu.count, 2);
    EXPECT_EQ(plotMenu.get_current_dataset(), ivs[1]);
    EXPECT_EQ(graph_data(), ivs[1]->plot_data);
    // A non-current entry goes: nothing else changes.
    plotMenu.remove_plot_menuitem(ivs[0]);
    EXPECT_EQ(plotMenu.get_current_dataset(), ivs[1]);
    EXPECT_EQ(graph_data(), ivs[1]->plot_data);
    // The last goes: no current entry, empty data, no Refresh binding.
    plotMenu.remove_plot_menuitem(ivs[1]);
    EXPECT_EQ(plotMenu.count, 0);
    EXPECT_EQ(plotMenu.get_current_plot_menuitem(), nullptr);
    // The graph is given the shared empty dataset instead of keeping the removed interval's
    // plot_data, which must not stay on screen once its entry is gone.
    EXPECT_EQ(graph_data(), plot_empty_data());
    EXPECT_EQ(plot_refresh_item(), nullptr);
    XtCallCallbacks(plotShell->doPlotButton, XmNactivateCallback, nullptr); // no stale entry
    // With no dataset there is no probe to name, so the entry is back to its generic label.
    EXPECT_EQ(label_text(plotShell->xEvent1MenuItem), "First Event");
}

TEST_F(Plot, CurrentAtIndexZeroHandsOverToIndexOne)
{
    auto ivs = two_probe(3);
    ASSERT_EQ(ivs.size(), 3u);
    for (auto *iv : ivs)
        collect_activity(iv);
    // The last collect left index 2 current, so index 0 has to be chosen by hand. It has no lower
    // neighbour, so the entry above takes over and then moves down to items[0].
    plotMenu.set_current_plot_menuitem(plotMenu.items[0]);
    plotMenu.remove_plot_menuitem(ivs[0]);
    EXPECT_EQ(plotMenu.get_current_dataset(), ivs[1]);
    EXPECT_EQ(plotMenu.items[0]->getDataSet(), ivs[1]);
}

TEST_F(Plot, SingleProbeDatasetsGrowPastTenAndTakeEveryProbeOfTheName)
{
    xylu_probe *mark = xylu_probe_by_name(G_tfp, "mark");
    ASSERT_TRUE(mark);
    int expected = 0;
    // Several probes can share one name, while xylu_probe_by_name returns a single one. The loop
    // sums the events of every probe called "mark", and the dataset must hold that total, not the
    // count of one probe.
    for (int i = 0; i < xylu_tracefile_probe_count(G_tfp); i++) {
        xylu_probe *p = xylu_probe_by_index(G_tfp, i);
        if (p && std::string(xylu_probe_name(p)) == "mark")
            expected += xylu_probe_event_count(p);
    }
    // Eleven entries are one more than ten, so the item array has to grow, and its capacity is
    // then 20. Collecting the same probe again adds a new entry each time, unlike adding an
    // interval that is already in the menu.
    for (int i = 0; i < 11; i++)
        collect_singleton(mark);
    EXPECT_EQ(plotMenu.count, 11);
    EXPECT_EQ(plotMenu.capacity, 20);
    ASSERT_TRUE(G_single_interval);
    EXPECT_EQ(count(G_single_interval), expected);
    // G_single_interval is the newest single-probe dataset, so it matches the last entry, index
    // 10.
    EXPECT_EQ(plotMenu.items[10]->getDataSet(), G_single_interval);
    EXPECT_EQ(label_text(plotMenu.items[0]->button), "mark[1]");
    // The single-event state: "Second Event" insensitive, both axes on
    // "First Event".
    EXPECT_FALSE(XtIsSensitive(plotShell->xEvent2MenuItem));
    EXPECT_FALSE(XtIsSensitive(plotShell->yEvent2MenuItem));
    EXPECT_EQ(history(plotShell->xControlMajorOptionMenu), plotShell->xEvent1MenuItem);
    EXPECT_EQ(history(plotShell->yControlMajorOptionMenu), plotShell->yEvent1MenuItem);
}

// The "Field:" label beside each field menu follows the menu: sensitive
// where the set-up fills it, insensitive where it blanks it.
TEST_F(Plot, FieldLabelsFollowTheirMenusFromAnIntervalToASingleProbeDataset)
{
    plotShell_s *s = plotShell;
    // The pair is the menu's state, then the label's. XtIsSensitive also reports False when an
    // ancestor is insensitive, so this is the state the user meets, not just the widget's own
    // flag.
    auto field_on = [&](Widget om, Widget label) {
        return std::make_pair(XtIsSensitive(om) == True, XtIsSensitive(label) == True);
    };
    const auto on = std::make_pair(true, true), off = std::make_pair(false, false);
    // A loaded trace without a dataset: both labels off.
    EXPECT_FALSE(XtIsSensitive(s->xControlMinorOptionMenu_label));
    EXPECT_FALSE(XtIsSensitive(s->yControlMinorOptionMenu_label));
    // An interval dataset with x on "Time order" and y on "Latency": both
    // field menus blank.
    auto ivs = two_probe(1);
    ASSERT_EQ(ivs.size(), 1u);
    collect_activity(ivs[0]);
    // Choosing "Time order" as the menu does: the history, then the entry's
    // callbacks.
    XtVaSetValues(s->xControlMajorOptionMenu, XmNmenuHistory, s->xPositionMenuItem, NULL);
    // Setting XmNmenuHistory runs no callbacks, so the entry's callback is called by hand,
    // followed by the plot button's to apply the choice. Applying it also stores "Time order" with
    // the dataset's entry, which the end of this test relies on.
    XtCallCallbacks(s->xPositionMenuItem, XmNactivateCallback, nullptr);
    XtCallCallbacks(s->doPlotButton, XmNactivateCallback, nullptr);
    ASSERT_EQ(history(s->xControlMajorOptionMenu), s->xPositionMenuItem);
    EXPECT_EQ(field_on(s->xControlMinorOptionMenu, s->xControlMinorOptionMenu_label), off);
    EXPECT_EQ(field_on(s->yControlMinorOptionMenu, s->yControlMinorOptionMenu_label), off);
    // A single-probe dataset: both axes on "First Event", both field menus
    // filled, and their labels on with them.
    xylu_probe *mark = xylu_probe_by_name(G_tfp, "mark");
    ASSERT_TRUE(mark);
    collect_singleton(mark);
    xt_pump();
    ASSERT_EQ(history(s->xControlMajorOptionMenu), s->xEvent1MenuItem);
    ASSERT_EQ(history(s->yControlMajorOptionMenu), s->yEvent1MenuItem);
    EXPECT_EQ(field_on(s->xControlMinorOptionMenu, s->xControlMinorOptionMenu_label), on);
    EXPECT_EQ(field_on(s->yControlMinorOptionMenu, s->yControlMinorOptionMenu_label), on);
    xt_screenshot(s->plotShell, "plot-field-labels-single-probe");
    // The histogram turns the x controls off and keeps them off while its
    // set-up fills the x field menu; the y field label stays on.
    XtVaSetValues(s->plotTabManager, XmNxrtGearActiveTabWidget, s->plotHistoTab, NULL);
    xt_pump();
    ASSERT_EQ(plotMenu.plot_type, XYL_PLOT_HISTOGRAM);
    // Collecting a dataset and switching tabs both touch these controls. The x field label must
    // stay off here although the dataset has fields to offer, and come back on with the scatter
    // tab.
    EXPECT_FALSE(XtIsSensitive(s->xControlMinorOptionMenu_label));
    EXPECT_FALSE(XtIsSensitive(s->xControlMinorOptionMenu_button));
    EXPECT_TRUE(XtIsSensitive(s->yControlMinorOptionMenu_label));
    XtVaSetValues(s->plotTabManager, XmNxrtGearActiveTabWidget, s->plotScatterTab, NULL);
    xt_pump();
    EXPECT_EQ(field_on(s->xControlMinorOptionMenu, s->xControlMinorOptionMenu_label), on);
    // Back to the interval dataset: its remembered "Time order" and
    // "Latency" blank both menus and their labels again (picked as the
    // dataset menu picks it).
    XtVaSetValues(s->plotIntervalOM, XmNmenuHistory, plotMenu.items[0]->button, NULL);
    // The history is set first because calling a button's callbacks does not move it. The entry
    // then restores the axis choices it was last plotted with.
    XtCallCallbacks(plotMenu.items[0]->button, XmNactivateCallback, nullptr);
    xt_pump();
    ASSERT_EQ(history(s->xControlMajorOptionMenu), s->xPositionMenuItem);
    EXPECT_EQ(field_on(s->xControlMinorOptionMenu, s->xControlMinorOptionMenu_label), off);
    EXPECT_EQ(field_on(s->yControlMinorOptionMenu, s->yControlMinorOptionMenu_label), off);
    xt_screenshot(s->plotShell, "plot-field-labels-interval");
}

TEST_F(Plot, AClickNearAScatterPointSelectsItsEvents)
{
    auto ivs = two_probe(1);
    ASSERT_EQ(ivs.size(), 1u);
    yv_interval *iv = ivs[0];
    collect_activity(iv);
    ASSERT_TRUE(iv->activities);
    xt_pump();
    XrtData *d = graph_data();
    ASSERT_TRUE(d);
    // A point whose pixel is not shared with another.
    int n = XrtDataNPoints(d, 0);
    // The value -1 means no point found yet. The outer loop stops as soon as pick is set, so m
    // still holds the pixel of the chosen point when the click uses it.
    int pick = -1;
    XrtMapResult m{};
    for (int i = 0; i < n && pick < 0; i++) {
        ASSERT_TRUE(XrtUnmap(plotShell->plotGraph, XRT_DATASET1, XrtDataGetX(d, 0, i), XrtDataGetY(d, 0, i), &m));
        bool alone = true;
        for (int j = 0; j < n && alone; j++) {
            XrtMapResult o{};
            XrtUnmap(plotShell->plotGraph, XRT_DATASET1, XrtDataGetX(d, 0, j), XrtDataGetY(d, 0, j), &o);
            // Distance is the sum of the x and y offsets in pixels. The click lands 3 pixels to
            // the right of the point, and any other point is at least 13 away, so it stays at
            // least 10 from the click and the nearest point is not in doubt.
            alone = j == i || std::abs(o.pix_x - m.pix_x) + std::abs(o.pix_y - m.pix_y) > 12;
        }
        if (alone && m.inside)
            pick = i;
    }
    ASSERT_GE(pick, 0);
    ASSERT_TRUE(xt_click(plotShell->plotGraph, m.pix_x + 3, m.pix_y));
    xt_pump();
    // The point's index is also the activity's index, which leads from the pixel back to the
    // events. Both lists are compared as sets, so the order of selection does not matter.
    dsu_activity_s *act = iv->activities[pick];
    std::set<xylu_event *> want(dsu_act_event_get_list(act), dsu_act_event_get_list(act) + dsu_act_event_get_count(act));
    std::set<xylu_event *> got(G_selected_events->items, G_selected_events->items + G_selected_events->count);
    EXPECT_EQ(got, want);
}

TEST_F(Plot, HistogramBarsAndTheirStatistics)
{
    auto ivs = two_probe(1);
    ASSERT_EQ(ivs.size(), 1u);
    yv_interval *iv = ivs[0];
    collect_activity(iv);
    // Setting the active tab goes through the tab manager as a user's choice would, and the pump
    // lets the page change take effect before plot_type is checked.
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget, plotShell->plotHistoTab, NULL);
    xt_pump();
    ASSERT_EQ(plotMenu.plot_type, XYL_PLOT_HISTOGRAM);
    EXPECT_EQ(label_text(plotShell->yControlMajorOptionMenu_label), "Metric");
    EXPECT_FALSE(XtIsSensitive(plotShell->xControlMajorOptionMenu_button));
    XrtData *d = graph_data();
    ASSERT_TRUE(d);
    // One point per bucket, empty buckets included, so the count stays 30 whatever the data. Each
    // activity is counted, which makes data_count equal to the dataset's size.
    EXPECT_EQ(XrtDataNPoints(d, 0), 30);
    EXPECT_EQ(xt_get_int(plotShell->plotGraph, XmNxrtType), XRT_TYPE_BAR);
    const yv_histogram_t &h = plot_last_histogram();
    EXPECT_EQ(h.data_count, count(iv));
    xt_pump();
    xt_screenshot(plotShell->plotShell, "plot-histogram");
    // An XTest click inside the fullest bar fills the statistics table.
    int bar = 0;
    // On a tie the lowest index wins, because the comparison is strict. The fullest bar is the
    // tallest, which gives the click the most room.
    for (int j = 1; j < 30; j++)
        if (h.buckets[(size_t)j] > h.buckets[(size_t)bar])
            bar = j;
    xt_pump();
    XrtMapResult m{};
    // The target is the bar's x position at half its height. With min 0, bucket size 2, bar 3 and
    // 10 entries, that is the point (6, 5), well between the base and the top of the bar.
    ASSERT_TRUE(XrtUnmap(plotShell->plotGraph, XRT_DATASET1, h.min + h.bucket_size * bar,
                         h.buckets[(size_t)bar] / 2.0, &m));
    ASSERT_TRUE(xt_click(plotShell->plotGraph, m.pix_x, m.pix_y));
    xt_pump();
    EXPECT_TRUE(XtIsManaged(hstatShell->hstatMB));
    // The table is read one cell at a time: XmNxrtTblContext selects the row and column, and
    // XmNxrtTblCellValueContext then returns the value of that cell. The set must come before the
    // get. A cell without a value reads as an empty string.
    auto cell = [](int row, int col) {
        XrtTblContext c = {row, col};
        XtVaSetValues(hstatShell->hstatTable, XmNxrtTblContext, &c, NULL);
        String v = nullptr;
        XtVaGetValues(hstatShell->hstatTable, XmNxrtTblCellValueContext, &v, NULL);
        return std::string(v ? v : "");
    };
    EXPECT_EQ(cell(0, 1), std::to_string(bar));
    EXPECT_EQ(cell(4, 1), std::to_string(h.buckets[(size_t)bar]));
    EXPECT_EQ(cell(5, 1), std::to_string(h.data_count));
    EXPECT_EQ(cell(0, 0), "Statistics for bar:");
    plot_hstat_hide();
    EXPECT_FALSE(XtIsManaged(hstatShell->hstatMB));
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget, plotShell->plotScatterTab, NULL);
    xt_pump();
    EXPECT_EQ(plotMenu.plot_type, XYL_PLOT_SCATTER);
    EXPECT_EQ(label_text(plotShell->yControlMajorOptionMenu_label), "Y axis");
    EXPECT_TRUE(XtIsSensitive(plotShell->xControlMajorOptionMenu_button));
}

TEST_F(Plot, LatencyTableByThread)
{
    auto ivs = two_probe(1);
    ASSERT_EQ(ivs.size(), 1u);
    collect_activity(ivs[0]);
    // The Table tab, through the tab manager's page callback.
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget, plotShell->plotTableTab, NULL);
    xt_pump();
    EXPECT_EQ(plotMenu.plot_type, XYL_PLOT_TABLE);
    // XmTextGetString returns an allocated copy that the caller frees with XtFree, so the text is
    // moved into a string first.
    char *t = XmTextGetString(plotShell->textTable);
    std::string text = t;
    XtFree(t);
    EXPECT_NE(text.find("Latency Table"), std::string::npos) << text;
    EXPECT_NE(text.find("1:thread-id = "), std::string::npos) << text;
    // The group-by menu, empty until now, shows its chosen entry.
    Widget groupby = history(plotShell->groupByOMenu);
    ASSERT_TRUE(groupby);
    // The option button draws a label of its own, so a correct history does not prove that the
    // user sees the entry's text. A menu that was empty when built is where the two could differ.
    EXPECT_EQ(xt_get_xmstring(XmOptionButtonGadget(plotShell->groupByOMenu), XmNlabelString), label_text(groupby));
    xt_pump();
    xt_screenshot(plotShell->plotShell, "plot-latency-table");
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget, plotShell->plotScatterTab, NULL);
    xt_pump();
    EXPECT_EQ(plotMenu.plot_type, XYL_PLOT_SCATTER);
}

yv_interval *named(const char *name)
{
    // Returns the first match in list order, or null if there is none. Definitions without a name
    // are skipped, since building a string from a null pointer is undefined.
    for (yv_interval *iv = G_intervals; iv; iv = iv->next)
        if (iv->name && std::string(iv->name) == name)
            return iv;
    return nullptr;
}

// Managed buttons of a field pull-down from position 8 on, by label.
std::vector<std::string> field_buttons(Widget menu)
{
    // The children list belongs to the menu and is not freed. Unmanaged buttons are left out
    // because the pull-down keeps them for reuse when a probe has fewer fields, and a menu with
    // eight children or fewer gives an empty list.
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(menu, XmNchildren, &kids, XmNnumChildren, &n, NULL);
    std::vector<std::string> out;
    for (Cardinal i = 8; i < n; i++)
        if (XtIsManaged(kids[i]))
            out.push_back(label_text(kids[i]));
    return out;
}

TEST_F(Plot, RenamingRelabelsAndKeepsThePicture)
{
    auto ivs = two_probe(1);
    ASSERT_EQ(ivs.size(), 1u);
    yv_interval *iv = ivs[0];
    // The interval owns its name as malloc memory, so it is replaced with free and strdup. This is
    // done before collecting because the button's label is made from the name at that time.
    free(iv->name);
    iv->name = strdup("beta");
    collect_activity(iv);
    Widget b = plotMenu.get_current_plot_menuitem()->button;
    EXPECT_EQ(label_text(b), "beta[2]");
    XrtData *d = graph_data();
    free(iv->name);
    iv->name = strdup("alpha");
    // The same button gets the new text and the graph keeps the same data pointer, so renaming
    // neither adds an entry nor builds the plot data again.
    plot_update_interval_list(iv);
    EXPECT_EQ(label_text(b), "alpha[2]");
    EXPECT_EQ(graph_data(), d);
    EXPECT_EQ(plotMenu.count, 1);
}

TEST_F(Plot, AxisChoicesAreRememberedPerEntry)
{
    auto ivs = two_probe(2);
    ASSERT_EQ(ivs.size(), 2u);
    collect_activity(ivs[0]);
    MenuItem *first = plotMenu.get_current_plot_menuitem();
    XtVaSetValues(plotShell->xControlMajorOptionMenu, XmNmenuHistory, plotShell->xPositionMenuItem, NULL);
    // The plot button is what stores the chosen axes in the current entry, read back here with
    // major(). The second dataset must start from its own default, "Second Event", and going back
    // to the first must bring "Time order" again.
    XtCallCallbacks(plotShell->doPlotButton, XmNactivateCallback, nullptr);
    EXPECT_EQ(first->major(XYL_PLOT_X), plotShell->xPositionMenuItem);
    EXPECT_STREQ(plot_x_title(), "Time order");
    collect_activity(ivs[1]);
    EXPECT_EQ(history(plotShell->xControlMajorOptionMenu), plotShell->xEvent2MenuItem);
    XtCallCallbacks(first->button, XmNactivateCallback, nullptr);
    EXPECT_EQ(plotMenu.get_current_plot_menuitem(), first);
    EXPECT_EQ(history(plotShell->xControlMajorOptionMenu), plotShell->xPositionMenuItem);
}

TEST_F(Plot, FieldMenuIsRelabelledFromFiveFieldsToThreeAndBack)
{
    yv_interval *sys = named("syscall"), *io = named("io");
    ASSERT_TRUE(sys && io);
    // The two counts are preconditions. Going from five fields to three leaves two buttons over,
    // which must vanish from the menu, and going back needs all five again.
    ASSERT_EQ(xylu_probe_data_field_count(sys->probe1), 5);
    ASSERT_EQ(xylu_probe_data_field_count(io->probe1), 3);
    auto names = [](xylu_probe *p) {
        std::vector<std::string> v;
        // Field indexes start at 1, so the loop runs up to and including the count.
        for (int k = 1; k <= xylu_probe_data_field_count(p); k++)
            v.push_back(xylu_probe_data_name_by_index(p, k));
        return v;
    };
    collect_activity(sys);
    XtCallCallbacks(plotShell->xEvent1MenuItem, XmNactivateCallback, nullptr);
    EXPECT_EQ(field_buttons(plotShell->xControlMinorMenu), names(sys->probe1));
    EXPECT_EQ(label_text(history(plotShell->xControlMinorOptionMenu)), "time");
    collect_activity(io);
    XtCallCallbacks(plotShell->xEvent1MenuItem, XmNactivateCallback, nullptr);
    EXPECT_EQ(field_buttons(plotShell->xControlMinorMenu), names(io->probe1));
    // Back to syscall through its dataset button: its names are on the
    // event entries again.
    XtCallCallbacks(plotMenu.items[0]->button, XmNactivateCallback, nullptr);
    XtVaSetValues(plotShell->xControlMajorOptionMenu, XmNmenuHistory, plotShell->xEvent1MenuItem, NULL);
    XtCallCallbacks(plotShell->xEvent1MenuItem, XmNactivateCallback, nullptr);
    EXPECT_EQ(field_buttons(plotShell->xControlMinorMenu), names(sys->probe1));
}

TEST_F(Plot, AReloadLeavesNoEntryRefreshOrReport)
{
    auto ivs = two_probe(1);
    ASSERT_EQ(ivs.size(), 1u);
    collect_activity(ivs[0]);
    plotMenu.plot_type = XYL_PLOT_TABLE;
    // Setting plot_type and calling the update directly builds the table without going through the
    // tab manager, so the visible tab does not change.
    plot_update_selected_tab_form();
    ASSERT_TRUE(table_get_filename());
    // The name is copied because the reload clears it, and the copy is needed afterwards to check
    // that the report file itself is gone.
    std::string report = table_get_filename();
    plotMenu.plot_type = XYL_PLOT_SCATTER;
    ASSERT_TRUE(load_for_intervals(trace));
    EXPECT_EQ(plotMenu.count, 0);
    EXPECT_EQ(plotMenu.get_current_plot_menuitem(), nullptr);
    EXPECT_EQ(plot_refresh_item(), nullptr);
    EXPECT_EQ(table_get_filename(), nullptr);
    EXPECT_NE(access(report.c_str(), F_OK), 0);
    // After the reload no entry is bound to the plot button, so pressing it must do nothing and
    // not reach into the old trace's dataset.
    XtCallCallbacks(plotShell->doPlotButton, XmNactivateCallback, nullptr);
    // The new trace's definitions build again, and the group-by menu is
    // rebuilt for them.
    auto again = two_probe(1);
    collect_activity(again[0]);
    EXPECT_EQ(plotMenu.count, 1);
    plotMenu.plot_type = XYL_PLOT_TABLE;
    plot_update_selected_tab_form();
    char *t = XmTextGetString(plotShell->textTable);
    EXPECT_NE(std::string(t).find("1:thread-id = "), std::string::npos);
    XtFree(t);
    plotMenu.plot_type = XYL_PLOT_SCATTER;
}

TEST_F(Plot, AToggleChangeRemovesTheEntryDrawsTheNeighbourAndRebuildsTheGroupByMenu)
{
    // Two entries, the second current; the table built for it.
    yv_interval *a = aspec_nth_interval(2), *b = aspec_nth_interval(1);
    ASSERT_TRUE(a && b && a->probe2 && b->probe2);
    // The order matters: b is collected last, so it is the current entry when its definition
    // changes, and a is the neighbour that has to take over.
    collect_activity(a);
    collect_activity(b);
    ASSERT_EQ(plotMenu.count, 2);
    plotMenu.plot_type = XYL_PLOT_TABLE;
    plot_update_selected_tab_form();
    char *t = XmTextGetString(plotShell->textTable);
    std::string before = t;
    XtFree(t);
    plotMenu.plot_type = XYL_PLOT_SCATTER;
    // The editor on b: any thread, Apply.
    list_select(plotShell->plotCollectList, 1);
    ivedit_show();
    // The last argument asks Motif to run the toggle's value-changed callbacks, as a user's click
    // would. The definition itself is changed by the apply that follows.
    XmToggleButtonSetState(iveditShell->tmatchtoggle, False, True);
    ivedit_apply();
    ivedit_cancel();
    // A dataset built under the old matching rule no longer fits the definition, so both it and
    // the activities are dropped. The interval itself stays in the list and can be collected
    // again.
    EXPECT_EQ(b->dataset, nullptr);
    EXPECT_EQ(b->activities, nullptr);
    EXPECT_EQ(plotMenu.count, 1);
    EXPECT_EQ(plotMenu.get_current_dataset(), a);
    EXPECT_EQ(graph_data(), a->plot_data);
    EXPECT_EQ(plot_refresh_item(), plotMenu.get_current_plot_menuitem());
    // Built again, b's table comes from its new dataset and menu.
    collect_activity(b);
    ASSERT_TRUE(b->dataset);
    plotMenu.plot_type = XYL_PLOT_TABLE;
    plot_update_selected_tab_form();
    t = XmTextGetString(plotShell->textTable);
    EXPECT_NE(std::string(t).find("1:thread-id = "), std::string::npos);
    XtFree(t);
    EXPECT_EQ(xtable_get_current_groupby_probe(), -1);
    plotMenu.plot_type = XYL_PLOT_SCATTER;
}

}  // namespace
