// auto_editable_stubs.cpp: the callback stubs of the windows (see
// auto_editable_stubs.h): the only way from the windows into the viewer
// logic.
#include "auto_editable_stubs.h"

#include "aspec.h"
#include "auto_code.h"
#include "bookmark.h"
#include "collect.h"
#include "help.h"
#include "ivedit.h"
#include "load.h"
#include "pan.h"
#include "plot.h"
#include "scale.h"
#include "scroll.h"
#include "status.h"
#include "xmisc.h"
#include "xtable.h"
#include "xylview_globals.h"
#include "zoom.h"

#include <Xm/FileSB.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>
#include <Xrt/Gear.h>
#include <Xrt/Graph.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Shared by both scale bars of the timeline window. The axis letter, 'x' or 'y', tells the scale
// code which bar moved, so one handler serves both. Nothing is passed on while G_tfp is null or
// when the call carries no data.
void scale_changed(char axis, XtPointer call_data)
{
    if (!G_tfp || !call_data)
        return;
    XmScaleCallbackStruct *cbs = (XmScaleCallbackStruct *)call_data;
    // The reason travels with the value so that the scale code can tell a drag in progress from a
    // finished change, which Motif reports with different reasons. The value is the integer
    // position of the scale; any decimal point the widget shows is display only.
    scale_scalebar_changed(axis, cbs->reason, cbs->value);
}

// The scroll bar twin of scale_changed. It is separate because a scroll bar delivers its own
// callback structure, so the cast must match the kind of widget the callback is wired to.
void scroll_changed(char axis, XtPointer call_data)
{
    if (!G_tfp || !call_data)
        return;
    XmScrollBarCallbackStruct *cbs = (XmScrollBarCallbackStruct *)call_data;
    // Motif gives the slider's leading edge here, so the value runs from the bar's minimum to its
    // maximum less the slider size: a 0 to 100 bar with a slider of 20 reports at most 80.
    scroll_scrollbar_changed(axis, cbs->reason, cbs->value);
}

// The text is written as it stands, with no format handling, so a caller must supply its own
// newline and a percent sign would be harmless.
void unrecognized(const char *line)
{
    fputs(line, stderr);
}

// The text of a text field, read and given back (the thread list's fields
// have no use for it yet).
void read_text_field(Widget w)
{
    char *text = XmTextFieldGetString(w);
    // XmTextFieldGetString hands back a fresh copy owned by the caller, so it must be freed even
    // though its contents go unused.
    XtFree(text);
}

} // namespace

void OnFileClose(Widget, XtPointer, XtPointer) {}

void cb_maingraph_xscale_changed(Widget, XtPointer, XtPointer call_data) { scale_changed('x', call_data); }
void cb_maingraph_xscroll_changed(Widget, XtPointer, XtPointer call_data) { scroll_changed('x', call_data); }
void cb_maingraph_yscale_changed(Widget, XtPointer, XtPointer call_data) { scale_changed('y', call_data); }
void cb_maingraph_yscroll_changed(Widget, XtPointer, XtPointer call_data) { scroll_changed('y', call_data); }

void cb_maingraph_modify(Widget w, XtPointer, XtPointer call_data)
{
    if (!G_tfp)
        return;
    zoom_maingraph_do_zoom(w, (XrtModifyCallbackStruct *)call_data);
}

void cb_maingraph_transform(Widget, XtPointer, XtPointer) {}

void cb_panner_modify(Widget w, XtPointer, XtPointer call_data)
{
    if (!G_tfp)
        return;
    pan_panner_do_zoom(w, (XrtModifyCallbackStruct *)call_data);
}

void cb_panner_transform(Widget, XtPointer, XtPointer) {}

void cb_add_bookmark(Widget, XtPointer, XtPointer)
{
    if (!G_tfp)
        return;
    bookmark_add();
}

void cb_setup_plot_activity_stub(Widget, XtPointer, XtPointer)
{
    if (!G_tfp || !plotShell)
        return;
    Widget shell = plotShell->plotShell;
    XtPopup(shell, XtGrabNone);
    // XtPopup realizes the shell if needed, but for one already popped up it does no more than
    // raise it. The explicit map also brings back a window that the user has iconified. The check
    // matters because a widget has no X window until it is realized.
    if (XtIsRealized(shell)) {
        XMapRaised(XtDisplay(shell), XtWindow(shell));
    }
    xmisc_raise_window(plotShell->plotForm);
}

void cb_raise_printShell(Widget, XtPointer, XtPointer)
{
    if (!G_tfp || !printShell)
        return;
    // Managing the box is what puts the dialog on screen; the raise after it brings the shell
    // forward, also when the dialog was already showing behind another window.
    XtManageChild(printShell->printMB);
    xmisc_raise_window(printShell->printShell);
}

void cb_graph_resize(Widget w, XtPointer, XtPointer)
{
    // XtVaGetValues writes through these pointers at the resource's own size, so the variables
    // must be Dimension, not int. They are widened only when handed to the graph, whose size is
    // then matched to the widget's.
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    XtVaSetValues(w, XmNxrtGraphWidth, (int)width, XmNxrtGraphHeight, (int)height, nullptr);
}

void cb_help_stub(Widget, XtPointer, XtPointer)
{
    if (!helpShell)
        return;
    XtPopup(helpShell->helpShell, XtGrabNone);
    xmisc_raise_window(helpShell->helpForm);
    // Runs at each request for help, not just the first. The main shell is passed as null if the
    // timeline record does not exist.
    help_init(helpShell->helpTopicMenu, mainShell ? mainShell->mainShell : nullptr, helpShell->helpTopicLabel);
}

void OnFileSelectionBoxOK(Widget, XtPointer, XtPointer call_data)
{
    XmFileSelectionBoxCallbackStruct *cbs = (XmFileSelectionBoxCallbackStruct *)call_data;
    if (!cbs || !cbs->value)
        return;
    // The selection arrives as a Motif compound string. Unparsing it yields an allocated plain
    // string that belongs to this function, which is why it is released below.
    char *text = (char *)XmStringUnparse(cbs->value, (XmStringTag)XmFONTLIST_DEFAULT_TAG, XmCHARSET_TEXT,
                                         XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL);
    if (text && *text) {
        // The load's outcome is not examined here: once the call returns, the status popup is
        // hidden either way. An empty name skips both steps.
        load_tracefile(text, nullptr, nullptr);
        if (statusShell)
            status_hide(statusShell->statusFrame);
    }
    XtFree(text);
}

void OnOpenFileApply(Widget, XtPointer, XtPointer) {}
void OnOpenFileCancel(Widget, XtPointer, XtPointer) {}
void OnOpenFileHelp(Widget, XtPointer, XtPointer) {}
void OnOpenFileOk(Widget, XtPointer, XtPointer) {}

void cb_quitApp(Widget, XtPointer, XtPointer)
{
    // Ends the process directly: exit handlers run and stdio is flushed, but the Xt main loop is
    // never returned to.
    exit(0);
}

void cb_clear_printMsg(Widget, XtPointer, XtPointer)
{
    if (!printShell)
        return;
    XmString empty = XmStringCreateLtoR((char *)"", (XmStringTag)XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(printShell->printMsgLabel, XmNlabelString, empty, nullptr);
    // The label keeps its own copy of a compound string, so this one has to be freed after the
    // set, not before.
    XmStringFree(empty);
}

// Cancel of the plot window's print dialog empties its message line, as
// the timeline's does.
void cb_clear_printpMsg(Widget, XtPointer, XtPointer)
{
    if (!printpShell)
        return;
    XmString empty = XmStringCreateLtoR((char *)"", (XmStringTag)XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(printpShell->printpMsgLabel, XmNlabelString, empty, nullptr);
    XmStringFree(empty);
}

// Dismissing the load-error message brings the file dialog back, so that another file can be
// chosen. It is left alone if already managed.
void cb_fileMsg_ok(Widget, XtPointer, XtPointer)
{
    if (!openFileShell)
        return;
    if (!XtIsManaged(openFileShell->openFileFSB))
        XtManageChild(openFileShell->openFileFSB);
}

void cb_help_popdown_stub(Widget, XtPointer, XtPointer)
{
    if (helpShell)
        XtPopdown(helpShell->helpShell);
}

void cb_threadlist_filteractivate(Widget w, XtPointer, XtPointer) { read_text_field(w); }
void cb_threadlist_findactivate(Widget w, XtPointer, XtPointer) { read_text_field(w); }

void cb_tl_button(Widget w, XtPointer, XtPointer)
{
    if (threadlistShell && (w == threadlistShell->tl_prev_button || w == threadlistShell->tl_next_button))
        return;
    unrecognized("unrecognized button on the threadlist window.\n");
}

void cb_l_done(Widget, XtPointer, XtPointer)
{
    if (listShell)
        XtUnmanageChild(listShell->listMB);
}

void cb_l_cancel(Widget, XtPointer, XtPointer)
{
    if (listShell)
        XtUnmanageChild(listShell->listMB);
}

void cb_l_apply(Widget, XtPointer, XtPointer) {}

void printPS(Widget w, XtPointer, XtPointer)
{
    xtable_print(w);
}

void cb_plot_do_collect_stub(Widget, XtPointer, XtPointer)
{
    collect_activity(plot_get_current_ds_from_list());
}

void cb_plot_ed_act_stub(Widget, XtPointer, XtPointer) { ivedit_show(); }
void cb_plot_new_act_stub(Widget, XtPointer, XtPointer) { aspec_add_blank_activity(); }
void cb_collect_singleton(Widget, XtPointer, XtPointer) { plot_collect_singleton(); }

// The tab manager calls its page list twice for one change of page: before
// (reason 239) and after it (240). The plot type follows the second call.
void cb_plot_change_page(Widget, XtPointer, XtPointer call_data)
{
    XrtGearPageCallbackStruct *cbs = (XrtGearPageCallbackStruct *)call_data;
    if (cbs && cbs->reason == XRTGEAR_REASON_PAGE_CHANGING)
        return;
    // Reached for every reason but the page-changing one, and also when there is no call data. The
    // plot type is set before the tab's form is shown and refreshed.
    plotMenu.set_plot_type();
    plot_show_tab_form();
    plot_update_selected_tab_form();
}

void cb_raise_printpShell(Widget, XtPointer, XtPointer)
{
    if (printpShell)
        xmisc_raise_window(printpShell->printpShell);
}

// One callback serves the five change buttons and tells them apart by comparing the widget with
// the record's fields. A new button wired here needs its own branch, or it only prints the
// message; so does every click while iveditShell is null.
void cb_iveditChangeB(Widget w, XtPointer, XtPointer)
{
    iveditShell_s *r = iveditShell;
    if (r && w == r->iveditNameChangeB)
        ivedit_change_name();
    else if (r && w == r->iveditP1ChangeB)
        ivedit_select_probe1();
    else if (r && w == r->iveditP2ChangeB)
        ivedit_select_probe2();
    else if (r && w == r->iveditM1ChangeB)
        ivedit_select_match1();
    else if (r && w == r->iveditM2ChangeB)
        ivedit_select_match2();
    else
        unrecognized("unrecognized widget in callback: cb_iveditChangeB\n");
}

void cb_iveditToggleB(Widget, XtPointer, XtPointer) { ivedit_change_thread_match(); }

void cb_iveditB(Widget w, XtPointer, XtPointer)
{
    iveditShell_s *r = iveditShell;
    if (r && w == r->iveditDone)
        ivedit_done();
    else if (r && w == r->iveditApply)
        ivedit_apply();
    else if (r && w == r->iveditReset)
        ivedit_reset();
    else if (r && w == r->iveditCancel)
        ivedit_cancel();
    else
        unrecognized("unrecognized widget in callback: cb_iveditB\n");
}

void cb_streditB(Widget w, XtPointer, XtPointer)
{
    streditShell_s *r = streditShell;
    if (r && w == r->streditSB_cancel_button)
        ivedit_change_cancel();
    else if (r && w == r->streditSB_ok_button)
        ivedit_change_done();
    else if (r && (w == r->streditSB_apply_button || w == r->streditSB_help_button || w == r->streditSB_text))
        return;
    else
        unrecognized("unrecognized widget in callback: cb_streditB\n");
}

void cb_select_butons(Widget w, XtPointer, XtPointer)
{
    selectShell_s *r = selectShell;
    if (r && w == r->selectDoneB)
        ivedit_select_done();
    else if (r && w == r->selectApplyB)
        ivedit_select_apply();
    else if (r && w == r->selectCancelB)
        ivedit_select_cancel();
    else
        unrecognized("unrecognized widget in callback: cb_select_buttons\n");
}

void cb_hstat_hide(Widget, XtPointer, XtPointer) { plot_hstat_hide(); }
