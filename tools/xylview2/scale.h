// scale.h: the timeline's zoom scales (time: logarithmic, ten steps per
// decade; threads: quadratic).
#ifndef XYLVIEW_SCALE_H
#define XYLVIEW_SCALE_H

struct yv_axis_t;

// The scale of axis 'x' or of the current pane's thread axis moved (the
// reasons as for the scrollbars). Nothing without a trace.
void scale_scalebar_changed(char axis, int reason, int value);
// Brings the axis's scale in line with its view window.
void scale_update_scalebar(yv_axis_t *a);

#endif
