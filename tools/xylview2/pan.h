// pan.h: the panner: its rubber band and the drag of its view rectangle.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_PAN_H
#define XYLVIEW_PAN_H

#include <X11/Intrinsic.h>
#include <Xrt/Graph.h>

void pan_panner_do_zoom(Widget w, XrtModifyCallbackStruct *cbs);
void pan_move_pan_begin(Widget w, XEvent *event, String *params, Cardinal *num_params);
void pan_move_pan_update(Widget w, XEvent *event, String *params, Cardinal *num_params);
void pan_move_pan_end(Widget w, XEvent *event, String *params, Cardinal *num_params);

#endif
