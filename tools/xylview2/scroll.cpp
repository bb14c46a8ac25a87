// scroll.cpp: the timeline's scrollbars (see scroll.h). The arithmetic is
// in the axis unit; this unit applies it and pushes the results.
#include "scroll.h"

#include <Xm/Xm.h>

#include "axis.h"
#include "pan.h"
#include "xylview_globals.h"
#include "zoom.h"

void scroll_scrollbar_changed(char axis, int reason, int value)
{
    if (!G_tfp || !G_x_axis || !G_cur_pane || !G_cur_pane->y_axis)
        return;
    if (reason != XmCR_VALUE_CHANGED && !(reason == XmCR_DRAG && G_smooth_scroll))
        return;
    yv_axis_t *a = axis == 'x' ? G_x_axis : G_cur_pane->y_axis;
    axis_scrollbar_moved(a, value);
    if (a->is_x)
        zoom_push_x(a);
    else
        zoom_push_y(a, false);
    pan_panner_update();
}

void scroll_update_scrollbar(yv_axis_t *a)
{
    if (!a)
        return;
    axis_scrollbar_t s = axis_scrollbar_for_view(a);
    if (!axis_scrollbar_store(a, s) || !a->scrollbar)
        return;
    XtVaSetValues(a->scrollbar, XmNminimum, 0, XmNmaximum, s.maximum, XmNsliderSize, s.slider,
                  XmNpageIncrement, s.page, XmNvalue, s.value, NULL);
}
