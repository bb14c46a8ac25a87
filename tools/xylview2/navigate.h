// navigate.h: Prev and Next in the toolbar and the "Navigate by..." list:
// stepping from the current event to its neighbour of the chosen kind.
#ifndef XYLVIEW_NAVIGATE_H
#define XYLVIEW_NAVIGATE_H

#include <X11/Intrinsic.h>

struct xylu_event;
struct xylu_tracefile;

// The labels of the navigation list, null-terminated; position = method.
extern const char *const navby_list[8];
constexpr int NAV_METHODS = 7;

// The neighbour of e by method (0..6) in direction dir (> 0 next, else
// previous); null for another method, a null event, or at an end.
xylu_event *navigate_step(const xylu_tracefile *tf, int method, const xylu_event *e, int dir);

void navigate_init_navlist();
void cb_nav_menu_changed(Widget w, XtPointer client, XtPointer call);
void cb_nav_prev(Widget w, XtPointer client, XtPointer call);
void cb_nav_next(Widget w, XtPointer client, XtPointer call);

#endif
