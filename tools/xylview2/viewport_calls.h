// viewport_calls.h: what the selection and bookmark units call of the
// viewport units (scroll, scale, zoom, pan): bringing a scrollbar and a zoom
// scale in line with an axis's view window, pushing both windows to the
// timeline graph, and redrawing the panner rectangle.
#ifndef XYLVIEW_VIEWPORT_CALLS_H
#define XYLVIEW_VIEWPORT_CALLS_H

struct yv_axis_t;

void scroll_update_scrollbar(yv_axis_t *a);
void scale_update_scalebar(yv_axis_t *a);
void zoom_update_zoom();
void pan_panner_update();

#endif
