// viewport_calls.cpp: stand-in definitions of the viewport calls, weak so
// that the scroll, scale, zoom and pan units' own definitions replace them
// wherever those units are linked. The stand-in of zoom_update_zoom pushes
// both windows to the timeline graph; the others change nothing.
#include "viewport_calls.h"

#include <Xrt/Graph.h>

#include "axis.h"
#include "xylview_globals.h"

__attribute__((weak)) void scroll_update_scrollbar(yv_axis_t *) {}
__attribute__((weak)) void scale_update_scalebar(yv_axis_t *) {}
__attribute__((weak)) void pan_panner_update() {}

__attribute__((weak)) void zoom_update_zoom()
{
    if (!G_graph || !G_x_axis || !G_y_axis)
        return;
    XtVaSetValues(G_graph, XmNxrtXAxisMin, XrtFloatToArgVal(G_x_axis->view_min), XmNxrtXAxisMax,
                  XrtFloatToArgVal(G_x_axis->view_max), XmNxrtYAxisMin,
                  XrtFloatToArgVal(G_y_axis->view_min), XmNxrtYAxisMax,
                  XrtFloatToArgVal(G_y_axis->view_max), nullptr);
}
