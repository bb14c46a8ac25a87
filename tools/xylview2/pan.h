// pan.h: the panner: the view rectangle it draws over the whole trace, its
// rubber band (button 2, over the full ranges) and the drag of the
// rectangle (button 1).
#ifndef XYLVIEW_PAN_H
#define XYLVIEW_PAN_H

#include <X11/Intrinsic.h>
#include <Xrt/Graph.h>

// The panner's modify callback: hides the rectangle and starts (500) or
// ends (501) a band over the full ranges of both axes.
void pan_panner_do_zoom(Widget w, XrtModifyCallbackStruct *cbs);
// Translation actions of button 1 press, motion and release on the panner.
void pan_move_pan_begin(Widget w, XEvent *event, String *params, Cardinal *num_params);
void pan_move_pan_update(Widget w, XEvent *event, String *params, Cardinal *num_params);
void pan_move_pan_end(Widget w, XEvent *event, String *params, Cardinal *num_params);
// Brings the rectangle in line with the view windows; it is redrawn only
// when a corner moves by a pixel (or after it was hidden).
void pan_panner_update();
// Writes the rectangle G_pan_begin..G_pan_end and shows it; hides it.
void s_set_panner_data();
void s_zero_panner();

#endif
