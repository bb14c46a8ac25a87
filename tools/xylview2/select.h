// select.h: the current event and the selection set.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_SELECT_H
#define XYLVIEW_SELECT_H

#include <X11/Intrinsic.h>

void select_pick_event(Widget w, XEvent *event, String *params, Cardinal *num_params);
void select_picktoggle_event(Widget w, XEvent *event, String *params, Cardinal *num_params);

#endif
