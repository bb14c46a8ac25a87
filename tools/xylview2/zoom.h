// zoom.h: the timeline graph's view window: pushing it to the graph, the
// rubber-band zoom (button 2) and centring on a click.
#ifndef XYLVIEW_ZOOM_H
#define XYLVIEW_ZOOM_H

#include <X11/Intrinsic.h>
#include <Xrt/Graph.h>

struct yv_axis_t;

// The timeline graph's modify callback: a band starts (reason 500) inside
// the current view window or ends (501). A start without a trace is refused.
void zoom_maingraph_do_zoom(Widget w, XrtModifyCallbackStruct *cbs);
// The band handlers of both graphs, with the rectangle the band must start
// in and is clipped to.
void zoom_start_zoom(Widget w, XrtModifyCallbackStruct *cbs, double xlo, double xhi, double ylo,
                     double yhi);
void zoom_end_zoom(Widget w, XrtModifyCallbackStruct *cbs, double xlo, double xhi, double ylo,
                   double yhi);
// Centres both view windows on the clicked point of w (the timeline graph
// or the panner) and moves the pointer to the middle of the view. A second
// click at the same pixel of the same widget, with no change of the view
// in between, does nothing.
void s_set_center(Widget w, XEvent *event);
// Pushes both view windows to the timeline graph, under the wait cursor.
void zoom_update_zoom();
// Pushes one axis's window: x bounds; or the y and y2 bounds with the
// row ticks (per_row: also one tick and number per row when the window is
// under two rows high, as the thread scale does).
void zoom_push_x(const yv_axis_t *a);
void zoom_push_y(const yv_axis_t *a, bool per_row);

#endif
