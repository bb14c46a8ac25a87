// scale.cpp: the timeline's zoom scales (see scale.h).
#include "scale.h"

#include <Xm/Xm.h>

#include "axis.h"
#include "pan.h"
#include "scroll.h"
#include "xylview_globals.h"
#include "zoom.h"

// Keeps a zoom scale and its axis's view window in step: a moved scale changes the window, then
// the scrollbar and panner follow; a changed window sets the scale.
void scale_scalebar_changed(char axis, int reason, int value)
{
    if (!G_tfp || !G_x_axis || !G_cur_pane || !G_cur_pane->y_axis)
        return;
    if (reason != XmCR_VALUE_CHANGED && !(reason == XmCR_DRAG && G_smooth_scroll))
        return;
    yv_axis_t *a = axis == 'x' ? G_x_axis : G_cur_pane->y_axis;
    axis_scale_moved(a, value);
    if (a->is_x)
        zoom_push_x(a);
    else
        zoom_push_y(a, true);
    scroll_update_scrollbar(a);
    pan_panner_update();
}

void scale_update_scalebar(yv_axis_t *a)
{
    if (!a)
        return;
    // axis_scale_for_view comes first, so it runs even for an axis without a scale widget.
    if (axis_scale_for_view(a) && a->scale)
        XtVaSetValues(a->scale, XmNvalue, a->scale_value, NULL);
}
