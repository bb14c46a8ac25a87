// events.cpp: the timeline pane's enter handler (see events.h).
#include "events.h"

#include "axis.h"
#include "xylview_globals.h"

void events_enter_handler(Widget w, XtPointer, XEvent *event, Boolean *continue_dispatch)
{
    if (continue_dispatch)
        *continue_dispatch = True;
    if (!event || event->type != EnterNotify || !G_panes)
        return;
    // The main window has one pane.
    yv_pane_t *pane = &G_panes[0];
    if (pane->form != w)
        return;
    G_cur_pane = pane;
    G_graph = pane->graph;
    G_y_axis = pane->y_axis;
}
