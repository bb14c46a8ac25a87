// events.h: the timeline pane's enter handler.
#ifndef XYLVIEW_EVENTS_H
#define XYLVIEW_EVENTS_H

#include <X11/Intrinsic.h>

// On an enter-window event on a pane's form: that pane becomes the current
// one (G_cur_pane, G_graph, G_y_axis). Registered once, with null client
// data: the pane is looked up in G_panes by its form, since the panes are
// made anew at every load. Always lets dispatch continue.
void events_enter_handler(Widget w, XtPointer pane, XEvent *event, Boolean *continue_dispatch);

#endif
