// The callback stubs, driven through the windows' own callback lists and
// linked against a recording fake of the viewer logic: what each calls,
// the "return while no trace is loaded" rule, the lines for widgets a
// shared stub does not know, and the link callbacks.
#include <gtest/gtest.h>

#include "auto_code.h"
#include "auto_editable_stubs.h"
#include "logic_fake.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylview_globals.h"

#include <Xm/FileSB.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/ToggleB.h>
#include <Xrt/Gear.h>
#include <Xrt/Graph.h>
#include <Xrt/TabManager.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// G_tfp is pointed at this single byte, so the tests can rely only on the pointer being null or
// not null; reading trace fields through it would run past the object.
char s_fake_trace;

// G_tfp is a global that outlives each test, so a test that sets it ends by clearing it, and a
// test that needs "no trace" sets that itself instead of relying on the order of the tests.
void with_trace(bool loaded)
{
    G_tfp = loaded ? (xylu_tracefile *)&s_fake_trace : nullptr;
}

// Runs one callback list of w with call data (an activation record with a
// blank event when none is given: Motif's own callbacks on the same lists
// read it) and returns the logic calls.
Calls fire(Widget w, const char *list, XtPointer call = nullptr)
{
    // Static storage starts zeroed, so the fields not set below read as 0 or null.
    static XEvent event;
    static XmAnyCallbackStruct any;
    any.reason = XmCR_ACTIVATE;
    any.event = &event;
    event.type = ButtonRelease;
    // Callbacks that read the event get the widget's real display and window. The OfObject forms
    // also accept a gadget, for which they use the nearest widget ancestor.
    event.xbutton.display = XtDisplayOfObject(w);
    event.xbutton.window = XtWindowOfObject(w);
    // The blank record is only the fallback: a record from the caller goes through untouched, with
    // its own reason and value.
    if (!call)
        call = &any;
    // Cleared right before the call, so what building or showing the windows, or an earlier fire,
    // has logged does not count.
    fake_calls().clear();
    // XtCallCallbacks returns once the procedures on the list have run; pumping before the log is
    // read also counts calls made while the events they caused are handled.
    XtCallCallbacks(w, (String)list, call);
    xt_pump();
    // The log is returned by value, so the next clear does not empty a result the caller still
    // holds.
    return fake_calls();
}

// One row for the trace test. A null call makes fire use its blank record, and expected holds only
// for the pass with a trace: without one, each row must log nothing.
struct TraceCase {
    const char *what;
    Widget w;
    const char *list;
    XtPointer call;
    Calls expected;
};

// Runs one table twice, first without and then with a trace, so the trace pointer is the only
// input that differs between silence and the expected calls.
TEST(Stubs, TraceStubsWaitForATrace)
{
    build_windows();
    mainShell_s *m = mainShell;
    xt_show(m->mainShell);
    // The last field is the slider value. The expected strings carry reason and value, so this
    // record must show up as "2,42" and the drag record below as "9,17".
    static XmScaleCallbackStruct scale = {XmCR_VALUE_CHANGED, nullptr, 42};
    // The expected strings spell the reasons as plain digits; if the Motif headers had other
    // values, the build stops here instead of each row failing with a puzzling difference.
    static_assert(XmCR_VALUE_CHANGED == 2 && XmCR_DRAG == 9, "Motif reasons");
    static XmScaleCallbackStruct drag = {XmCR_DRAG, nullptr, 17};
    // For a scrollbar the third field is the value and the fourth the pixel; only the 9 appears in
    // the expected call.
    static XmScrollBarCallbackStruct scroll = {XmCR_VALUE_CHANGED, nullptr, 9, 0};
    static XmScrollBarCallbackStruct sdrag = {XmCR_DRAG, nullptr, 8, 0};
    // The start and the end of a band are separate records, and both must reach the zoom routine;
    // the log tells them apart as 500 and 501.
    static XrtModifyCallbackStruct mod = {XRT_REASON_MODIFY_START, nullptr, True, 1, 2};
    static XrtModifyCallbackStruct modend = {XRT_REASON_MODIFY_END, nullptr, True, 1, 2};
    // The rows copy widget pointers out of the shell structures, so the table can only be filled
    // after build_windows.
    const std::vector<TraceCase> cases = {
        {"x scale", m->mainXScale, XmNvalueChangedCallback, &scale, {"scale_scalebar_changed(x,2,42)"}},
        {"x scale drag", m->mainXScale, XmNdragCallback, &drag, {"scale_scalebar_changed(x,9,17)"}},
        {"y scale", m->mainYScale, XmNvalueChangedCallback, &scale, {"scale_scalebar_changed(y,2,42)"}},
        {"y scale drag", m->mainYScale, XmNdragCallback, &drag, {"scale_scalebar_changed(y,9,17)"}},
        {"x scroll", m->mainXScrollbar, XmNvalueChangedCallback, &scroll, {"scroll_scrollbar_changed(x,2,9)"}},
        {"x scroll drag", m->mainXScrollbar, XmNdragCallback, &sdrag, {"scroll_scrollbar_changed(x,9,8)"}},
        {"y scroll", m->mainYScrollbar, XmNvalueChangedCallback, &scroll, {"scroll_scrollbar_changed(y,2,9)"}},
        {"y scroll drag", m->mainYScrollbar, XmNdragCallback, &sdrag, {"scroll_scrollbar_changed(y,9,8)"}},
        {"rubber band", m->mainTimelineGraph, XmNxrtModifyCallback, &mod,
         {"zoom_maingraph_do_zoom(mainTimelineGraph,500)"}},
        {"rubber band end", m->mainTimelineGraph, XmNxrtModifyCallback, &modend,
         {"zoom_maingraph_do_zoom(mainTimelineGraph,501)"}},
        {"panner band", m->mainPannerGraph, XmNxrtModifyCallback, &mod, {"pan_panner_do_zoom(mainPannerGraph,500)"}},
        {"add bookmark", m->mainBookmarkAddB, XmNactivateCallback, nullptr, {"bookmark_add()"}},
        {"plot button", m->mainToolbarPlotB, XmNactivateCallback, nullptr, {"xmisc_raise_window(plotForm)"}},
        {"print button", m->mainToolbarPrintB, XmNactivateCallback, nullptr, {"xmisc_raise_window(printShell)"}},
    };
    // The pass without a trace must come first: the second pass opens the plot window and the
    // print dialog, and the "still closed" checks in between would then fail.
    with_trace(false);
    for (const TraceCase &c : cases)
        EXPECT_EQ(fire(c.w, c.list, c.call), Calls{}) << c.what;
    // An empty log does not prove that no window opened, since a window can be popped up without a
    // logged call; so the widgets themselves are checked.
    EXPECT_FALSE(xt_mapped(plotShell->plotShell));
    EXPECT_FALSE(XtIsManaged(printShell->printMB));
    with_trace(true);
    for (const TraceCase &c : cases)
        EXPECT_EQ(fire(c.w, c.list, c.call), c.expected) << c.what;
    // The same two windows must now be open, which shows that the earlier checks looked at the
    // right widgets.
    EXPECT_TRUE(xt_mapped(plotShell->plotShell));
    EXPECT_TRUE(XtIsManaged(printShell->printMB));
    with_trace(false);
}

// The toolbar's plot button, really pressed, with and without a trace.
TEST(Stubs, PlotButtonPressedWithoutTraceDoesNothing)
{
    build_windows();
    xt_show(mainShell->mainShell);
    with_trace(false);
    // Showing the main window may log calls of its own; only what the click causes should be
    // compared.
    fake_calls().clear();
    ASSERT_TRUE(xt_click(mainShell->mainToolbarPlotB));
    xt_pump();
    EXPECT_EQ(fake_calls(), Calls{});
    EXPECT_FALSE(xt_mapped(plotShell->plotShell));
    with_trace(true);
    ASSERT_TRUE(xt_click(mainShell->mainToolbarPlotB));
    xt_pump();
    // The log was not cleared between the clicks, so this also shows that the first click added
    // nothing later.
    EXPECT_EQ(fake_calls(), Calls{"xmisc_raise_window(plotForm)"});
    EXPECT_TRUE(xt_mapped(plotShell->plotForm));
    // Closed by a window manager (the shell's delete response unmaps it
    // while it stays popped up): the button maps it again.
    XUnmapWindow(XtDisplay(plotShell->plotShell), XtWindow(plotShell->plotShell));
    xt_pump();
    // The precondition of the last step: unless the window is really gone here, the check after
    // the next click would pass without proving anything.
    ASSERT_FALSE(xt_mapped(plotShell->plotShell));
    ASSERT_TRUE(xt_click(mainShell->mainToolbarPlotB));
    xt_pump();
    // Xt still counts the shell as popped up, and for such a shell XtPopup only raises the window,
    // which does not map it. The button therefore has to map the window itself for this to hold.
    EXPECT_TRUE(xt_mapped(plotShell->plotShell));
    with_trace(false);
}

// A real click in the time scrollbar's trough and on the vid scrollbar:
// Motif's own callbacks reach the stubs, which wait for a trace.
TEST(Stubs, ScrollbarClicksWaitForATrace)
{
    build_windows();
    xt_show(mainShell->mainShell);
    Widget xs = mainShell->mainXScrollbar, ys = mainShell->mainYScrollbar;
    // With a range of 100 and a slider of 10 at value 0, the slider covers about the first tenth
    // of the trough, so a click at three quarters of the width lands to its right and pages
    // forward.
    XtVaSetValues(xs, XmNminimum, 0, XmNmaximum, 100, XmNsliderSize, 10, XmNvalue, 0, nullptr);
    xt_pump();
    with_trace(false);
    fake_calls().clear();
    XtRect g = xt_geometry(xs);
    ASSERT_TRUE(xt_click(xs, g.width * 3 / 4, g.height / 2));
    xt_pump();
    // The scrollbar handles the click on its own; what must be missing is the stub's call into the
    // logic.
    EXPECT_EQ(fake_calls(), Calls{});
    with_trace(true);
    ASSERT_TRUE(xt_click(xs, g.width * 3 / 4, g.height / 2));
    xt_pump();
    // One click must give exactly one call. The size is asserted because the next line reads
    // element 0.
    ASSERT_EQ(fake_calls().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a "begins with" test. The rest
    // of the string holds the reason and the value, which depend on the scrollbar's settings.
    EXPECT_EQ(fake_calls()[0].rfind("scroll_scrollbar_changed(x,", 0), 0u) << fake_calls()[0];
    fake_calls().clear();
    XtRect h = xt_geometry(ys);
    // The range of this scrollbar is not set here, so only the axis letter and the number of calls
    // are checked, not a value.
    ASSERT_TRUE(xt_click(ys, h.width / 2, h.height / 2));
    xt_pump();
    ASSERT_EQ(fake_calls().size(), 1u);
    EXPECT_EQ(fake_calls()[0].rfind("scroll_scrollbar_changed(y,", 0), 0u) << fake_calls()[0];
    with_trace(false);
}

// Like TraceCase but without call data: these stubs are run with fire's blank activation record.
struct Case {
    const char *what;
    Widget w;
    const char *list;
    Calls expected;
};

// No trace is loaded here, so each row also shows that its stub does not wait for one. The rows
// with an empty list are buttons and fields that must stay silent in the log.
TEST(Stubs, ButtonsReachTheirOperations)
{
    build_windows();
    xt_show(mainShell->mainShell);
    with_trace(false);
    plotShell_s *p = plotShell;
    iveditShell_s *iv = iveditShell;
    const std::vector<Case> cases = {
        {"help", mainShell->mainHelpB, XmNactivateCallback,
         {"xmisc_raise_window(helpForm)", "help_init(helpTopicMenu,xylview,helpTopicLabel)"}},
        {"open", mainShell->mainOpenB, XmNactivateCallback, {}},
        {"collect", p->plotDoCollectButton, XmNactivateCallback,
         {"plot_get_current_ds_from_list()", "collect_activity(null)"}},
        {"edit", p->plotEdActButton, XmNactivateCallback, {"ivedit_show()"}},
        {"new", p->plotNewAct, XmNactivateCallback, {"aspec_add_blank_activity()"}},
        {"singleton", p->plotSingletonB, XmNactivateCallback, {"plot_collect_singleton()"}},
        {"name", iv->iveditNameChangeB, XmNactivateCallback, {"ivedit_change_name()"}},
        {"p1", iv->iveditP1ChangeB, XmNactivateCallback, {"ivedit_select_probe1()"}},
        {"p2", iv->iveditP2ChangeB, XmNactivateCallback, {"ivedit_select_probe2()"}},
        {"m1", iv->iveditM1ChangeB, XmNactivateCallback, {"ivedit_select_match1()"}},
        {"m2", iv->iveditM2ChangeB, XmNactivateCallback, {"ivedit_select_match2()"}},
        {"toggle", iv->tmatchtoggle, XmNvalueChangedCallback, {"ivedit_change_thread_match()"}},
        {"done", iv->iveditDone, XmNactivateCallback, {"ivedit_done()"}},
        {"apply", iv->iveditApply, XmNactivateCallback, {"ivedit_apply()"}},
        {"reset", iv->iveditReset, XmNactivateCallback, {"ivedit_reset()"}},
        {"cancel", iv->iveditCancel, XmNactivateCallback, {"ivedit_cancel()"}},
        {"name cancel", streditShell->streditSB_cancel_button, XmNactivateCallback, {"ivedit_change_cancel()"}},
        {"name ok", streditShell->streditSB_ok_button, XmNactivateCallback, {"ivedit_change_done()"}},
        {"name apply", streditShell->streditSB_apply_button, XmNactivateCallback, {}},
        {"name help", streditShell->streditSB_help_button, XmNactivateCallback, {}},
        {"name text", streditShell->streditSB_text, XmNactivateCallback, {}},
        {"chooser done", selectShell->selectDoneB, XmNactivateCallback, {"ivedit_select_done()"}},
        {"chooser apply", selectShell->selectApplyB, XmNactivateCallback, {"ivedit_select_apply()"}},
        {"chooser cancel", selectShell->selectCancelB, XmNactivateCallback, {"ivedit_select_cancel()"}},
        {"print", printShell->printB, XmNactivateCallback, {"xtable_print(printB)"}},
        {"plot print", printpShell->printpB, XmNactivateCallback, {"xtable_print(printpB)"}},
        {"bar close", hstatShell->hstatCloseB, XmNactivateCallback, {"plot_hstat_hide()"}},
        {"plot page print", p->printButton, XmNactivateCallback, {"xmisc_raise_window(printpShell)"}},
        {"table page print", p->printTButton, XmNactivateCallback, {"xmisc_raise_window(printpShell)"}},
        {"thread prev", threadlistShell->tl_prev_button, XmNactivateCallback, {}},
        {"thread next", threadlistShell->tl_next_button, XmNactivateCallback, {}},
        {"thread filter", threadlistShell->tl_filter_tf, XmNactivateCallback, {}},
        {"list apply", listShell->listApplyB, XmNactivateCallback, {}},
        {"graph transform", mainShell->mainTimelineGraph, XmNxrtTransformCallback, {}},
    };
    // One capture spans the whole table. A shared stub that fails to recognize one of its own
    // widgets prints a line, so the empty text checked afterwards means that every widget here was
    // known to its stub.
    testing::internal::CaptureStderr();
    // The logs are compared in full and in order: "help", for example, must raise the window
    // before it calls help_init.
    for (const Case &c : cases)
        EXPECT_EQ(fire(c.w, c.list), c.expected) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(xt_mapped(helpShell->helpShell));
    // The open button logs nothing, so the managed file dialog is the only evidence that it
    // worked.
    EXPECT_TRUE(XtIsManaged(openFileShell->openFileFSB));
    EXPECT_TRUE(XtIsManaged(printpShell->printpMB));
}

// A stub shared by several buttons tells them apart by the widget it is given. These calls go
// straight to the stub with a widget it does not handle, which its own callback list would never
// pass.
TEST(Stubs, ForeignWidgetsAreReported)
{
    build_windows();
    struct {
        XtCallbackProc stub;
        const char *line;
    } const cases[] = {
        {cb_iveditChangeB, "unrecognized widget in callback: cb_iveditChangeB\n"},
        {cb_iveditB, "unrecognized widget in callback: cb_iveditB\n"},
        {cb_streditB, "unrecognized widget in callback: cb_streditB\n"},
        {cb_select_butons, "unrecognized widget in callback: cb_select_buttons\n"},
        {cb_tl_button, "unrecognized button on the threadlist window.\n"},
    };
    for (auto &c : cases) {
        fake_calls().clear();
        // Captured for each stub separately, so a line is tied to the stub that printed it.
        testing::internal::CaptureStderr();
        c.stub(mainShell->mainF, nullptr, nullptr);
        // The whole text is compared, newline included, so a line printed twice fails as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        // After the report the stub must do nothing: an unknown widget may not fall through to the
        // operation of some known button.
        EXPECT_EQ(fake_calls(), Calls{});
    }
    // A button of another dialog of the same kind is foreign too.
    testing::internal::CaptureStderr();
    // Both "done" buttons are known to a stub, only not to the one called here. This catches a
    // stub that would accept a button by its role instead of by its identity.
    cb_iveditB(selectShell->selectDoneB, nullptr, nullptr);
    cb_select_butons(iveditShell->iveditDone, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unrecognized widget in callback: cb_iveditB\nunrecognized widget in callback: cb_select_buttons\n");
}

// The tab manager runs the same callback list before and after a page change, told apart by the
// reason; the stub may act only on the second.
TEST(Stubs, PageChangeUpdatesThePlotTypeOnce)
{
    build_windows();
    static XrtGearPageCallbackStruct before, after;
    before.reason = XRTGEAR_REASON_PAGE_CHANGING;
    after.reason = XRTGEAR_REASON_PAGE_CHANGED;
    EXPECT_EQ(fire(plotShell->plotTabManager, XmNxrtGearPageCallback, &before), Calls{});
    // The order matters to the comparison: the plot type is set first, then the tab's form is
    // shown, then it is updated.
    Calls update = {"PlotMenu::set_plot_type()", "plot_show_tab_form()", "plot_update_selected_tab_form()"};
    EXPECT_EQ(fire(plotShell->plotTabManager, XmNxrtGearPageCallback, &after), update);
    // A real click on a tab (made sensitive, as the first dataset does).
    xt_show(plotShell->plotShell);
    // An insensitive widget gets no button events from Xt, so without this the click would do
    // nothing.
    for (Widget t : {plotShell->plotScatterTab, plotShell->plotTableTab, plotShell->plotHistoTab})
        XtSetSensitive(t, True);
    xt_pump();
    fake_calls().clear();
    ASSERT_TRUE(xt_click(plotShell->plotTableTab));
    xt_pump();
    // The log must equal a single update, so a stub that acted on both reasons would fail here
    // with six calls instead of three.
    EXPECT_EQ(fake_calls(), update);
}

// Feeds the file dialog's OK callback a chosen name and then an empty one. The test owns both
// strings and may free each after fire, because the stub has finished with it by then.
TEST(Stubs, FileChosenIsLoaded)
{
    build_windows();
    // Zeroed first, so the event and the fields not set here are null or 0.
    XmFileSelectionBoxCallbackStruct cbs = {};
    cbs.reason = XmCR_OK;
    cbs.value = XmStringCreateLocalized((char *)"/tmp/run 1/trace.xyl");
    // The space in the path must survive: the name reaches the loader whole, and the status frame
    // is hidden after the load call.
    EXPECT_EQ(fire(openFileShell->openFileFSB, XmNokCallback, &cbs),
              (Calls{"load_tracefile(/tmp/run 1/trace.xyl,null,null)", "status_hide(statusFrame)"}));
    XmStringFree(cbs.value);
    cbs.value = XmStringCreateLocalized((char *)"");
    // An empty name stops the stub before both steps, so the status frame is not hidden either.
    EXPECT_EQ(fire(openFileShell->openFileFSB, XmNokCallback, &cbs), Calls{});
    XmStringFree(cbs.value);
}

// Both print dialogs close on cancel, but only the timeline's clears its message label; the plot's
// keeps the old text for the next time it is opened.
TEST(Stubs, PrintCancelEmptiesOnlyTheTimelineMessage)
{
    build_windows();
    xt_show(mainShell->mainShell);
    XmString s = XmStringCreateLocalized((char *)"lp: done");
    XtVaSetValues(printShell->printMsgLabel, XmNlabelString, s, nullptr);
    XtVaSetValues(printpShell->printpMsgLabel, XmNlabelString, s, nullptr);
    // The labels keep copies of their own, so the string can be freed once both are set.
    XmStringFree(s);
    // Both dialogs are managed first, so finding them unmanaged afterwards is the work of the
    // cancel buttons.
    XtManageChild(printShell->printMB);
    XtManageChild(printpShell->printpMB);
    fire(printShell->cancelButton, XmNactivateCallback);
    fire(printpShell->cancelButton, XmNactivateCallback);
    EXPECT_FALSE(XtIsManaged(printShell->printMB));
    EXPECT_FALSE(XtIsManaged(printpShell->printpMB));
    EXPECT_EQ(xt_get_xmstring(printShell->printMsgLabel, XmNlabelString), "");
    EXPECT_EQ(xt_get_xmstring(printpShell->printpMsgLabel, XmNlabelString), "lp: done");
}

// Covers two stubs with no logged call, so only widget state can be checked: the list dialog's
// done and cancel, and the graph resize.
TEST(Stubs, ListDialogHidesAndGraphResizeFollowsTheWidget)
{
    build_windows();
    XtManageChild(listShell->listMB);
    fire(listShell->listDoneB, XmNactivateCallback);
    EXPECT_FALSE(XtIsManaged(listShell->listMB));
    // The done button has just hidden the dialog; it is shown again so that cancel has something
    // to hide.
    XtManageChild(listShell->listMB);
    fire(listShell->listCancelB, XmNactivateCallback);
    EXPECT_FALSE(XtIsManaged(listShell->listMB));
    Widget g = mainShell->mainTimelineGraph;
    // 5 by 6 is far from the widget's real size, so the stub has to write both values to make the
    // checks below pass.
    XtVaSetValues(g, XmNxrtGraphWidth, 5, XmNxrtGraphHeight, 6, nullptr);
    // Called without call data, so the new size can only come from the widget itself.
    cb_graph_resize(g, nullptr, nullptr);
    EXPECT_EQ(xt_get_int(g, XmNxrtGraphWidth), (int)xt_get_dim(g, XmNwidth));
    EXPECT_EQ(xt_get_int(g, XmNxrtGraphHeight), (int)xt_get_dim(g, XmNheight));
}

// The link callbacks get the address of a Widget variable, not the widget, and read it when they
// run. A button can thus be wired before its target exists.
TEST(Links, NullSlotsAndLateBinding)
{
    build_windows();
    Widget slot = nullptr;
    // Neither a null address nor a variable that still holds null may be followed; both calls just
    // have to return.
    XDmanage_link(nullptr, nullptr, nullptr);
    XDmanage_link(nullptr, &slot, nullptr);
    XDpopup_link(nullptr, &slot, nullptr);
    Widget box = aboutShell->aboutDT;
    // The slot is still null here, so the box must stay unmanaged although it already exists.
    XDmanage_link(nullptr, &slot, nullptr);
    EXPECT_FALSE(XtIsManaged(box));
    slot = box;  // filled after the "button" was wired
    XDmanage_link(nullptr, &slot, nullptr);
    EXPECT_TRUE(XtIsManaged(box));
    // The same slot now serves the other links in pairs, each undoing the one before it, so every
    // check sees a change of state.
    XDdisable_link(nullptr, &slot, nullptr);
    EXPECT_FALSE(XtIsSensitive(box));
    XDenable_link(nullptr, &slot, nullptr);
    EXPECT_TRUE(XtIsSensitive(box));
    XDunmanage_link(nullptr, &slot, nullptr);
    EXPECT_FALSE(XtIsManaged(box));
    // Pointing the slot at a shell redirects the popup links without wiring anything again.
    slot = helpShell->helpShell;
    XDpopup_link(nullptr, &slot, nullptr);
    // Mapping a window takes a round through the X server, so its events are handled before the
    // state is read.
    xt_pump();
    EXPECT_TRUE(xt_mapped(helpShell->helpShell));
    XDpopdown_link(nullptr, &slot, nullptr);
    xt_pump();
    EXPECT_FALSE(xt_mapped(helpShell->helpShell));
}

} // namespace
