// auto_editable_stubs.h: the callback stubs the window builders register.
// Each forwards one user action to one operation of the viewer logic, or
// does nothing. The stubs marked "trace" return at once while no trace is
// loaded (G_tfp null). A stub registered on several widgets tells them
// apart by the window's record and writes a fixed line on standard error
// for any other widget.
#ifndef XYLVIEW_AUTO_EDITABLE_STUBS_H
#define XYLVIEW_AUTO_EDITABLE_STUBS_H

#include <X11/Intrinsic.h>

#define XYL_STUB(name) void name(Widget w, XtPointer client_data, XtPointer call_data)

// Timeline window.
XYL_STUB(OnFileClose);
XYL_STUB(cb_maingraph_xscale_changed);   // trace
XYL_STUB(cb_maingraph_xscroll_changed);  // trace
XYL_STUB(cb_maingraph_yscale_changed);   // trace
XYL_STUB(cb_maingraph_yscroll_changed);  // trace
XYL_STUB(cb_maingraph_modify);           // trace
XYL_STUB(cb_maingraph_transform);
XYL_STUB(cb_panner_modify);              // trace
XYL_STUB(cb_panner_transform);
XYL_STUB(cb_add_bookmark);               // trace
XYL_STUB(cb_setup_plot_activity_stub);   // trace
XYL_STUB(cb_raise_printShell);           // trace
XYL_STUB(cb_graph_resize);
XYL_STUB(cb_help_stub);

// Timeline window's dialogs.
XYL_STUB(OnFileSelectionBoxOK);
XYL_STUB(OnOpenFileApply);
XYL_STUB(OnOpenFileCancel);
XYL_STUB(OnOpenFileHelp);
XYL_STUB(OnOpenFileOk);
XYL_STUB(cb_quitApp);
XYL_STUB(cb_clear_printMsg);
XYL_STUB(cb_fileMsg_ok);
XYL_STUB(cb_help_popdown_stub);
XYL_STUB(cb_threadlist_filteractivate);
XYL_STUB(cb_threadlist_findactivate);
XYL_STUB(cb_tl_button);
XYL_STUB(cb_l_done);
XYL_STUB(cb_l_cancel);
XYL_STUB(cb_l_apply);
XYL_STUB(printPS);

// Plot window and its dialogs.
XYL_STUB(cb_plot_do_collect_stub);
XYL_STUB(cb_plot_ed_act_stub);
XYL_STUB(cb_plot_new_act_stub);
XYL_STUB(cb_collect_singleton);
XYL_STUB(cb_plot_change_page);
XYL_STUB(cb_raise_printpShell);
XYL_STUB(cb_clear_printpMsg);
XYL_STUB(cb_iveditChangeB);
XYL_STUB(cb_iveditToggleB);
XYL_STUB(cb_iveditB);
XYL_STUB(cb_streditB);
XYL_STUB(cb_select_butons);
XYL_STUB(cb_hstat_hide);

#undef XYL_STUB

#endif
