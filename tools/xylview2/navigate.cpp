// navigate.cpp: Prev, Next and the navigation list (see navigate.h).
#include "navigate.h"

#include <Xm/Xm.h>
#include <Xrt/GearCombo.h>

#include "cursor.h"
#include "select.h"
#include "xylu_api.h"
#include "xylview_globals.h"

// Moves the current event G_cur_evt to a neighbour by the chosen method and selects it there. The
// list's callback stores a method number in G_nav_method; the Prev and Next callbacks go through
// s_nav to navigate_step, which takes the function from s_steps. The order of these labels is the
// order of the rows in s_steps, so the two tables must change together. navigate_init_navlist
// binds the callbacks and sets the starting method.
const char *const navby_list[8] = {"current probe", "time",        "current tid", "current lwpid",
                                   "current cpu",   "current pid", "current vid", nullptr};

namespace {

using step_fn = xylu_event *(*)(const xylu_tracefile *, const xylu_event *);

// Per method: previous, next.
const step_fn s_steps[NAV_METHODS][2] = {
    {xylu_prev_event_by_probe, xylu_next_event_by_probe},
    {xylu_prev_event, xylu_next_event},
    {xylu_prev_event_by_thread, xylu_next_event_by_thread},
    {xylu_prev_event_by_lwpid, xylu_next_event_by_lwpid},
    {xylu_prev_event_by_cpu, xylu_next_event_by_cpu},
    {xylu_prev_event_by_pid, xylu_next_event_by_pid},
    {xylu_prev_event_by_vid, xylu_next_event_by_vid},
};

// One step from the current event; the scan of the reader-backed methods
// can take a while on a large trace, so the watch cursor is shown.
void s_nav(int dir)
{
    if (!G_tfp || !G_cur_evt || G_nav_method < 0 || G_nav_method >= NAV_METHODS)
        return;
    cursor_wait();
    xylu_event *e = navigate_step(G_tfp, G_nav_method, G_cur_evt, dir);
    cursor_reset();
    // At an end the step gives null, and the current event and the selection stay as they were.
    if (!e || e == G_cur_evt)
        return;
    G_cur_evt = e;
    // A selection of one event or none gives way to the new event; a larger set is not cleared.
    if (select_set_size() <= 1)
        select_clear_selection();
    select_event_by_evtptr(G_cur_evt);
}

} // namespace

xylu_event *navigate_step(const xylu_tracefile *tf, int method, const xylu_event *e, int dir)
{
    if (!tf || !e || method < 0 || method >= NAV_METHODS)
        return nullptr;
    return s_steps[method][dir > 0 ? 1 : 0](tf, e);
}

void navigate_init_navlist()
{
    if (!mainShell)
        return;
    Widget combo = mainShell->mainNavComboBox;
    Widget prev = mainShell->mainToolbarPrevB;
    Widget next = mainShell->mainToolbarNextB;
    XtVaSetValues(combo, XmNxrtGearPickList, navby_list, XmNxrtGearPickListIndex, 1, XmNvalue,
                  navby_list[1], nullptr);
    // Removed before they are added again, so that a second call does not leave two copies and
    // make one click step twice.
    XtRemoveAllCallbacks(combo, XmNxrtGearMenuCallback);
    XtRemoveAllCallbacks(prev, XmNactivateCallback);
    XtRemoveAllCallbacks(next, XmNactivateCallback);
    XtAddCallback(combo, XmNxrtGearMenuCallback, cb_nav_menu_changed, nullptr);
    XtAddCallback(prev, XmNactivateCallback, cb_nav_prev, nullptr);
    XtAddCallback(next, XmNactivateCallback, cb_nav_next, nullptr);
    G_nav_method = 1;
}

void cb_nav_menu_changed(Widget, XtPointer, XtPointer call)
{
    auto *cbs = (XrtGearMenuCallbackStruct *)call;
    if (!cbs || cbs->reason != XRTGEAR_REASON_MENU || cbs->position < 1)
        return;
    // List positions count from 1: position 3 gives method 2, "current tid".
    G_nav_method = cbs->position - 1;
}

void cb_nav_prev(Widget, XtPointer, XtPointer)
{
    s_nav(-1);
}

void cb_nav_next(Widget, XtPointer, XtPointer)
{
    s_nav(1);
}
