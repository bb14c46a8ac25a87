// X tests of the interval definitions and their editor: definitions from
// the begin/end pairs, from configuration files and blank; the editor's
// store-back rules; the Edit Name box and the List Chooser's modes; the
// mapping of list positions to definitions past 50 entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include <X11/Xatom.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include "aspec.h"
#include "collect.h"
#include "defs.h"
#include "dsu_api.h"
#include "fixture.h"
#include "intervals_fixture.h"
#include "ivedit.h"
#include "plot.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

struct Intervals : ::testing::Test {
    xylu_fixture::temp_dir dir;
    std::string trace;
    void SetUp() override
    {
        build_windows();
        defs_init_setup();
        std::string error;
        trace = sample_trace(&error);
        ASSERT_FALSE(trace.empty()) << error;
        xt_show(plotShell->plotShell);
    }
    std::string config(const std::string &name, const std::string &text)
    {
        std::string p = dir.path + "/" + name;
        std::ofstream(p) << text;
        return p;
    }
    std::vector<std::string> listed() { return list_items(plotShell->plotCollectList); }
    void select(int p) { list_select(plotShell->plotCollectList, p); }
    std::string cont(Widget w) { return label_text(w); }
};

// The labels of the dataset menu's entries for iv.
std::vector<std::string> entries_of(const yv_interval *iv)
{
    std::vector<std::string> labels;
    for (int i = 0; i < plotMenu.count; i++)
        if (plotMenu.items[i]->getDataSet() == iv)
            labels.push_back(xt_get_xmstring(plotMenu.items[i]->button, XmNlabelString));
    return labels;
}

TEST_F(Intervals, PairsInTheirOrderWithNoConfigFile)
{
    xylu_tracefile *tf = load_for_intervals(trace);
    ASSERT_TRUE(tf);
    int n = xylu_pairs_count();
    ASSERT_EQ(n, 6);
    std::vector<std::string> want;
    for (int i = n - 1; i >= 0; i--)
        want.push_back(xylu_pairs_basename(i));
    EXPECT_EQ(listed(), want);
    EXPECT_EQ(G_interval_count, 6);
    yv_interval *top = aspec_nth_interval(1);
    EXPECT_EQ(top->probe1, xylu_pairs_probe1(n - 1));
    EXPECT_EQ(top->probe2, xylu_pairs_probe2(n - 1));
    EXPECT_EQ(top->match1, -1);
    EXPECT_EQ(top->same_thread, 1);
    EXPECT_EQ(top->groupby_event, -2);
    // A second load lists the new trace's definitions only.
    ASSERT_TRUE(load_for_intervals(trace));
    EXPECT_EQ(listed(), want);
    xt_screenshot(plotShell->plotShell, "intervals-pairs");
}

TEST_F(Intervals, ConfigFileWithMissingStartOrEndProbe)
{
    ASSERT_EQ(defs_init_add_file(config("c.tcl",
        "set match_interval(io_fd) {io_begin fd io_end fd}\n"
        "set interval(nostart) {no_such_begin io_end}\n"
        "set interval(noend) {no_match_thread compute_begin no_such_end}\n").c_str()), 0);
    ASSERT_TRUE(load_for_intervals(trace));
    std::vector<std::string> l = listed();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(G_interval_count, 2);
    int noend = l[0] == "noend" ? 1 : 2;
    select(noend);
    ivedit_show();
    xt_pump();
    EXPECT_TRUE(XtIsManaged(iveditMB));
    EXPECT_EQ(cont(iveditShell->p1cont), "compute_begin");
    EXPECT_EQ(cont(iveditShell->p2cont), "<none>");
    EXPECT_EQ(cont(iveditShell->m2cont), "<none>");
    EXPECT_EQ(cont(iveditShell->tmatchcont), "(any thread)");
    EXPECT_FALSE(XmToggleButtonGetState(iveditShell->tmatchtoggle));
    select(3 - noend);
    ivedit_reset();
    EXPECT_EQ(cont(iveditShell->namecont), "io_fd");
    EXPECT_EQ(cont(iveditShell->m1cont), "fd");
    EXPECT_EQ(cont(iveditShell->m2cont), "fd");
    EXPECT_EQ(cont(iveditShell->tmatchcont), "(same thread)");
    xt_screenshot(iveditShell->iveditShell, "intervals-edit");
    ivedit_cancel();
    EXPECT_FALSE(XtIsManaged(iveditMB));
}

TEST_F(Intervals, BlankThenNameOnlyKeepsTheDataset)
{
    ASSERT_TRUE(load_for_intervals(trace));
    int before = G_interval_count;
    aspec_add_blank_activity();
    ASSERT_EQ(G_interval_count, before + 1);
    EXPECT_EQ(listed()[0], "new_activity");
    yv_interval *iv = aspec_nth_interval(1);
    EXPECT_EQ(iv->probe1, nullptr);
    select(1);
    ivedit_show();
    EXPECT_EQ(cont(iveditShell->p1cont), "<none>");
    // Edit Name: the box starts with the name; OK with an empty text.
    ivedit_change_name();
    xt_pump();
    char *t = XmTextGetString(streditShell->streditSB_text);
    EXPECT_STREQ(t, "new_activity");
    XtFree(t);
    XmTextSetString(streditShell->streditSB_text, const_cast<char *>(""));
    ivedit_change_done();
    EXPECT_FALSE(XtIsManaged(streditShell->streditSB));
    EXPECT_EQ(cont(iveditShell->namecont), "");
    EXPECT_STREQ(iv->name, "new_activity");  // not before Apply
    ivedit_apply();
    EXPECT_STREQ(iv->name, "");
    EXPECT_EQ(listed()[0], "");
    ivedit_cancel();
}

TEST_F(Intervals, ChangedProbeDeletesTheDataset)
{
    ASSERT_TRUE(load_for_intervals(trace));
    // Top of the list: the last pair in base-name order.
    yv_interval *iv = aspec_nth_interval(1);
    collect_activity(iv);
    dsu_dataset_s *ds = iv->dataset;
    ASSERT_TRUE(ds);
    std::vector<std::string> entry = entries_of(iv);
    ASSERT_EQ(entry.size(), 1u);
    int datasets = dsu_ds_get_count();
    select(1);
    ivedit_show();
    // Apply without a change keeps it.
    ivedit_apply();
    EXPECT_EQ(iv->dataset, ds);
    EXPECT_EQ(entries_of(iv), entry);
    // A new name keeps the dataset and relabels its menu entry.
    ivedit_change_name();
    xt_pump();
    XmTextSetString(streditShell->streditSB_text, const_cast<char *>("renamed"));
    ivedit_change_done();
    ivedit_apply();
    EXPECT_STREQ(iv->name, "renamed");
    EXPECT_EQ(iv->dataset, ds);
    EXPECT_EQ(entries_of(iv), std::vector<std::string>{"renamed" + entry[0].substr(entry[0].rfind('['))});
    // The same-thread toggle: any thread, then Apply drops the dataset.
    XmToggleButtonSetState(iveditShell->tmatchtoggle, False, True);
    EXPECT_EQ(cont(iveditShell->tmatchcont), "(any thread)");
    EXPECT_EQ(iv->same_thread, 1);
    ivedit_apply();
    EXPECT_EQ(iv->same_thread, 0);
    EXPECT_EQ(iv->dataset, nullptr);
    EXPECT_EQ(dsu_ds_get_count(), datasets - 1);
    EXPECT_TRUE(entries_of(iv).empty());

    // A new end probe chosen in the List Chooser drops a dataset too.
    collect_activity(iv);
    ds = iv->dataset;
    ASSERT_TRUE(ds);
    ASSERT_EQ(entries_of(iv).size(), 1u);
    datasets = dsu_ds_get_count();
    ivedit_select_probe2();
    std::vector<std::string> names = list_items(selectShell->selectList);
    auto at = std::find(names.begin(), names.end(), "init_begin");
    ASSERT_NE(at, names.end());
    list_select(selectShell->selectList, static_cast<int>(at - names.begin()) + 1);
    ivedit_select_done();
    EXPECT_EQ(iv->dataset, ds);  // not before Done or Apply
    ivedit_done();
    EXPECT_EQ(iv->probe2, xylu_probe_by_name(G_tfp, "init_begin"));
    EXPECT_EQ(iv->dataset, nullptr);
    EXPECT_EQ(dsu_ds_get_count(), datasets - 1);
    EXPECT_TRUE(entries_of(iv).empty());
    EXPECT_FALSE(XtIsManaged(iveditMB));
}

TEST_F(Intervals, ListChooserModes)
{
    ASSERT_TRUE(load_for_intervals(trace));
    select(1);
    ivedit_show();
    yv_interval *iv = aspec_nth_interval(1);
    ivedit_select_probe1();
    xt_pump();
    EXPECT_TRUE(XtIsManaged(selectShell->selectMB));
    EXPECT_EQ(xt_get_string(selectShell->selectShell, XmNtitle), "Probe Names");
    std::vector<std::string> names = list_items(selectShell->selectList);
    ASSERT_EQ(static_cast<int>(names.size()), xylu_probe_count(G_tfp));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));  // byte order
    // The job's two mark probes (one name in the job) are both listed.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string &n) { return n.rfind("mark", 0) == 0; }), 2);
    xt_screenshot(selectShell->selectShell, "intervals-chooser");
    // Position 1: the first name in byte order.
    list_select(selectShell->selectList, 1);
    ivedit_select_apply();
    EXPECT_EQ(cont(iveditShell->p1cont), names[0]);
    // Nothing selected: no probe.
    list_select(selectShell->selectList, 0);
    ivedit_select_apply();
    EXPECT_EQ(cont(iveditShell->p1cont), "<none>");
    // Two selected (the list allows it once its policy says so): no choice.
    XtVaSetValues(selectShell->selectList, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    list_select(selectShell->selectList, 2);
    XmListSelectPos(selectShell->selectList, 3, False);
    ivedit_select_apply();
    EXPECT_EQ(cont(iveditShell->p1cont), "<none>");
    XtVaSetValues(selectShell->selectList, XmNselectionPolicy, XmBROWSE_SELECT, nullptr);
    // Choose io_begin and its second field.
    int io = 0;
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == "io_begin")
            io = static_cast<int>(i) + 1;
    ASSERT_GT(io, 0);
    list_select(selectShell->selectList, io);
    ivedit_select_done();
    EXPECT_FALSE(XtIsManaged(selectShell->selectMB));
    EXPECT_EQ(cont(iveditShell->p1cont), "io_begin");
    ivedit_select_match1();
    EXPECT_EQ(xt_get_string(selectShell->selectShell, XmNtitle), "Data Names");
    std::vector<std::string> fields = list_items(selectShell->selectList);
    ASSERT_GE(fields.size(), 2u);
    EXPECT_EQ(fields[0], "fd");
    list_select(selectShell->selectList, 2);
    ivedit_select_done();
    EXPECT_EQ(cont(iveditShell->m1cont), fields[1]);
    // A match index beyond the fields of a newly chosen probe shows
    // "<none>" and names no field; the index itself stays.
    ivedit_select_match1();
    list_select(selectShell->selectList, static_cast<int>(fields.size()));
    ivedit_select_done();
    ivedit_select_probe1();
    auto init = std::find(names.begin(), names.end(), "init_begin");
    ASSERT_NE(init, names.end());
    list_select(selectShell->selectList, static_cast<int>(init - names.begin()) + 1);
    ivedit_select_done();
    EXPECT_EQ(cont(iveditShell->m1cont), "<none>");
    EXPECT_STREQ(aspec_match_field_name(xylu_probe_by_name(G_tfp, "init_begin"), static_cast<int>(fields.size())), "");
    ivedit_select_probe1();
    list_select(selectShell->selectList, static_cast<int>(std::find(names.begin(), names.end(), "io_begin") - names.begin()) + 1);
    ivedit_select_done();
    EXPECT_EQ(cont(iveditShell->m1cont), fields.back());
    // Disabled: a message, only the labels refresh.
    testing::internal::CaptureStderr();
    ivedit_select_apply();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trying to apply a disabled select dialog\n");
    // Nothing reached the definition yet; Cancel leaves it as it was.
    EXPECT_NE(iv->probe1, xylu_probe_by_name(G_tfp, "io_begin"));
    ivedit_cancel();
    EXPECT_NE(iv->probe1, xylu_probe_by_name(G_tfp, "io_begin"));
}

// The probes the List Chooser hands to its caller in singleton mode.
std::vector<xylu_probe *> s_chosen;
void chosen_probe(xylu_probe *p) { s_chosen.push_back(p); }

TEST_F(Intervals, SingletonModeAndAWindowManagerClose)
{
    ASSERT_TRUE(load_for_intervals(trace));
    ivedit_select_singleton(chosen_probe);
    xt_pump();
    ASSERT_TRUE(XtIsManaged(selectShell->selectMB));
    std::vector<std::string> names = list_items(selectShell->selectList);
    list_select(selectShell->selectList, 2);
    s_chosen.clear();
    ivedit_select_apply();
    EXPECT_EQ(s_chosen, std::vector<xylu_probe *>{xylu_probe_by_name(G_tfp, names[1].c_str())});
    // The window manager's close: a WM_DELETE_WINDOW client message.
    Display *d = XtDisplay(selectShell->selectShell);
    XClientMessageEvent ev = {};
    ev.type = ClientMessage;
    ev.window = XtWindow(selectShell->selectShell);
    ev.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.format = 32;
    ev.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.data.l[1] = CurrentTime;
    XSendEvent(d, ev.window, False, NoEventMask, reinterpret_cast<XEvent *>(&ev));
    xt_pump();
    EXPECT_FALSE(XtIsManaged(selectShell->selectMB));
    // Shown again, it works: probe names, the same order.
    ivedit_select_singleton(chosen_probe);
    xt_pump();
    EXPECT_TRUE(XtIsManaged(selectShell->selectMB));
    EXPECT_EQ(list_items(selectShell->selectList), names);
    // A load while it is up refills it (the same names here).
    ASSERT_TRUE(load_for_intervals(trace));
    EXPECT_TRUE(XtIsManaged(selectShell->selectMB));
    EXPECT_EQ(list_items(selectShell->selectList), names);
    // Open on a probe's fields, a load hides it.
    select(1);
    ivedit_show();
    ivedit_select_match1();
    ASSERT_TRUE(XtIsManaged(selectShell->selectMB));
    ASSERT_TRUE(load_for_intervals(trace));
    EXPECT_FALSE(XtIsManaged(selectShell->selectMB));
    // The editor forgot the released definition: Apply touches nothing.
    EXPECT_EQ(cont(iveditShell->namecont), "<null>");
    ivedit_apply();
    ivedit_cancel();
}

TEST_F(Intervals, SixtyDefinitionsAreAllReachable)
{
    ASSERT_EQ(defs_init_add_file(config("loop.tcl",
        "for {set i 1} {$i <= 60} {incr i} { set interval(iv$i) {io_begin io_end} }\n").c_str()), 0);
    ASSERT_TRUE(load_for_intervals(trace));
    ASSERT_EQ(G_interval_count, 60);
    std::vector<std::string> l = listed();
    ASSERT_EQ(l.size(), 60u);
    for (int p : {1, 50, 51, 60}) {
        yv_interval *iv = aspec_nth_interval(p);
        ASSERT_TRUE(iv);
        EXPECT_EQ(l[p - 1], iv->name);
        select(p);
        EXPECT_EQ(plot_get_current_ds_from_list(), iv);
        ivedit_show();
        EXPECT_EQ(cont(iveditShell->namecont), iv->name) << p;
        ivedit_cancel();
        // The button builds the dataset of the selected definition.
        XtCallCallbacks(plotShell->plotDoCollectButton, XmNactivateCallback, nullptr);
        EXPECT_TRUE(iv->dataset) << p;
        EXPECT_EQ(plotMenu.get_current_dataset(), iv) << p;
        EXPECT_EQ(entries_of(iv).size(), 1u) << p;
    }
    // A 61st is listed at position 1.
    aspec_add_blank_activity();
    EXPECT_EQ(listed().size(), 61u);
    EXPECT_EQ(listed()[0], "new_activity");
    // The next load lists the file's 60 again, nothing more.
    ASSERT_TRUE(load_for_intervals(trace));
    EXPECT_EQ(listed().size(), 60u);
}

}  // namespace

namespace {

// The sample configuration of examples/ on the sample job: every
// definition but the one whose start probe the job lacks.
TEST_F(Intervals, TheSampleConfiguration)
{
    const char *src = getenv("XYL_SOURCE_DIR");
    ASSERT_TRUE(src);
    ASSERT_EQ(defs_init_add_file((std::string(src) + "/examples/yvconfig/sample").c_str()), 0);
    ASSERT_TRUE(load_for_intervals(trace));
    std::vector<std::string> l = listed();
    EXPECT_EQ(std::set<std::string>(l.begin(), l.end()),
              (std::set<std::string>{"io_by_fd", "comm_by_tag", "compute", "phase", "syscalls_any_thread", "init"}));
    for (int p = 1; p <= static_cast<int>(l.size()); p++) {
        yv_interval *iv = aspec_nth_interval(p);
        std::string n = iv->name;
        EXPECT_EQ(iv->probe2 == nullptr, n == "init") << n;
        EXPECT_EQ(iv->same_thread, (n == "comm_by_tag" || n == "syscalls_any_thread") ? 0 : 1) << n;
        EXPECT_EQ(iv->match1 != -1, n == "io_by_fd" || n == "comm_by_tag" || n == "phase") << n;
    }
    xt_screenshot(plotShell->plotShell, "intervals-sample");
}

}  // namespace
