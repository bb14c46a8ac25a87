// logic_fake.cpp: the recording fake of the viewer logic (logic_fake.h).
// It defines every entry point of the logic units, so a test program links
// it in place of xylview_logic.
#include "logic_fake.h"

#include "aspec.h"
#include "bookmark.h"
#include "collect.h"
#include "defs.h"
#include "help.h"
#include "ivedit.h"
#include "load.h"
#include "pan.h"
#include "plot.h"
#include "scale.h"
#include "scroll.h"
#include "select.h"
#include "status.h"
#include "xmisc.h"
#include "xtable.h"
#include "zoom.h"

#include <X11/Intrinsic.h>

#include <string>

// Turns calls to the viewer logic into text, a function name with its arguments in parentheses,
// and appends them in call order to one process-wide list that a test reads back and compares. The
// list is a function-local static built on first use, so it is ready even for a call made while
// other globals are still being constructed. It is handed out by reference and nothing here
// empties it, so entries pile up from one test to the next unless the caller clears it.
std::vector<std::string> &fake_calls()
{
    static std::vector<std::string> calls;
    return calls;
}

namespace {

void rec(const std::string &s) { fake_calls().push_back(s); }
// Gives the widget's own name, not its path in the widget tree, so two widgets with the same name
// record alike. A null widget becomes "null" and is not passed to XtName.
std::string wname(Widget w) { return w ? XtName(w) : "null"; }

} // namespace

void xmisc_raise_window(Widget w) { rec("xmisc_raise_window(" + wname(w) + ")"); }
void status_hide(Widget w) { rec("status_hide(" + wname(w) + ")"); }
void load_tracefile(char *path, const char *executable, const char *linkmap)
{
    // path is appended unchecked and must be a valid string, while the other two may be null:
    // "a.xyl" with two nulls records "load_tracefile(a.xyl,null,null)".
    rec(std::string("load_tracefile(") + path + "," + (executable ? executable : "null") + "," +
        (linkmap ? linkmap : "null") + ")");
}
void defs_init_setup() { rec("defs_init_setup()"); }
void defs_init_make_menu() { rec("defs_init_make_menu()"); }
int defs_init_add_file(const char *path)
{
    rec(std::string("defs_init_add_file(") + path + ")");
    // The result is 0 whatever the path, so a caller's branch for other values is not reached with
    // this fake.
    return 0;
}
void scroll_scrollbar_changed(char axis, int reason, int value)
{
    // The axis goes in as a character and the numbers in decimal: 'x', 2, 150 records
    // "scroll_scrollbar_changed(x,2,150)".
    rec(std::string("scroll_scrollbar_changed(") + axis + "," + std::to_string(reason) + "," + std::to_string(value) +
        ")");
}
void scale_scalebar_changed(char axis, int reason, int value)
{
    rec(std::string("scale_scalebar_changed(") + axis + "," + std::to_string(reason) + "," + std::to_string(value) +
        ")");
}
void zoom_maingraph_do_zoom(Widget w, XrtModifyCallbackStruct *cbs)
{
    // A null cbs is recorded as reason -1. The struct is only read, so doit keeps the value the
    // caller gave it.
    rec("zoom_maingraph_do_zoom(" + wname(w) + "," + std::to_string(cbs ? cbs->reason : -1) + ")");
}
void pan_panner_do_zoom(Widget w, XrtModifyCallbackStruct *cbs)
{
    rec("pan_panner_do_zoom(" + wname(w) + "," + std::to_string(cbs ? cbs->reason : -1) + ")");
}
void pan_move_pan_begin(Widget, XEvent *, String *, Cardinal *) { rec("pan_move_pan_begin()"); }
void pan_move_pan_update(Widget, XEvent *, String *, Cardinal *) { rec("pan_move_pan_update()"); }
void pan_move_pan_end(Widget, XEvent *, String *, Cardinal *) { rec("pan_move_pan_end()"); }
void select_pick_event(Widget, XEvent *, String *, Cardinal *) { rec("select_pick_event()"); }
void select_picktoggle_event(Widget, XEvent *, String *, Cardinal *) { rec("select_picktoggle_event()"); }
void bookmark_add() { rec("bookmark_add()"); }
void aspec_add_blank_activity() { rec("aspec_add_blank_activity()"); }
void ivedit_show() { rec("ivedit_show()"); }
void ivedit_change_name() { rec("ivedit_change_name()"); }
void ivedit_select_probe1() { rec("ivedit_select_probe1()"); }
void ivedit_select_probe2() { rec("ivedit_select_probe2()"); }
void ivedit_select_match1() { rec("ivedit_select_match1()"); }
void ivedit_select_match2() { rec("ivedit_select_match2()"); }
void ivedit_change_cancel() { rec("ivedit_change_cancel()"); }
void ivedit_change_done() { rec("ivedit_change_done()"); }
void ivedit_done() { rec("ivedit_done()"); }
void ivedit_apply() { rec("ivedit_apply()"); }
void ivedit_reset() { rec("ivedit_reset()"); }
void ivedit_cancel() { rec("ivedit_cancel()"); }
void ivedit_select_done() { rec("ivedit_select_done()"); }
void ivedit_select_apply() { rec("ivedit_select_apply()"); }
void ivedit_select_cancel() { rec("ivedit_select_cancel()"); }
void ivedit_change_thread_match() { rec("ivedit_change_thread_match()"); }
// Only whether an interval was passed is recorded, since an address would differ between runs; iv
// is not dereferenced.
void collect_activity(yv_interval *iv) { rec(std::string("collect_activity(") + (iv ? "iv" : "null") + ")"); }
yv_interval *plot_get_current_ds_from_list()
{
    rec("plot_get_current_ds_from_list()");
    // Callers always get null here, so only their path for a missing interval runs.
    return nullptr;
}
void plot_collect_singleton() { rec("plot_collect_singleton()"); }
void xtable_print(Widget w) { rec("xtable_print(" + wname(w) + ")"); }
void help_init(Widget menu, Widget toplevel, Widget topiclabel)
{
    rec("help_init(" + wname(menu) + "," + wname(toplevel) + "," + wname(topiclabel) + ")");
}

// The menu's objects are made without any work: the fake records calls only.
MenuItem::AxisMenu::AxisMenu(int c) : chunk(c) {}
MenuItem::AxisMenu::~AxisMenu() {}
MenuItem::AxisArray::AxisArray() {}
MenuItem::MenuItem(yv_interval *iv, Widget w) : button(w), interval(iv) {}
MenuItem::~MenuItem() {}
PlotMenu::PlotMenu(int c) : chunk(c) {}
PlotMenu::~PlotMenu() {}
// Constructed before main; its constructor records nothing, so this object adds no entry to the
// list.
PlotMenu plotMenu;
void PlotMenu::set_plot_type() { rec("PlotMenu::set_plot_type()"); }
void plot_pick_activity(Widget, XEvent *, String *, Cardinal *) { rec("plot_pick_activity()"); }
void plot_hstat_hide() { rec("plot_hstat_hide()"); }
void plot_show_tab_form() { rec("plot_show_tab_form()"); }
void plot_update_selected_tab_form() { rec("plot_update_selected_tab_form()"); }
