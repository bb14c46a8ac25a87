// zoom.cpp: the timeline's view window pushes, the rubber band and centring
// on a click (see zoom.h). The windows are computed by the axis unit.
#include "zoom.h"

#include "axis.h"
#include "cursor.h"
#include "pan.h"
#include "probepoint.h"
#include "scale.h"
#include "scroll.h"
#include "xylview_globals.h"

// Turns button gestures on the timeline or the panner into new view windows and sends those
// windows to the timeline graph. The start handler accepts or refuses a band, and the end handler
// either centres on a click or makes the band the new window. Those steps change only the axis
// records; the end handler then pushes them to the graph and brings scrollbars, scales and panner
// into line. G_zoom_begin and G_zoom_in_progress carry the band from start to end, so an end
// without an accepted start does nothing.
XYL_PROBEPOINT(pp_zoom_update_zoom_part2,
               "name zoom_update_zoom_part2;slots ;keys xylview,zoom;file zoom.cpp;line 13", "");

namespace {

// The last click centred on: its widget, pixel, and the view it gave. A
// click is repeated only when the view is still the one it gave, so any
// other change of the view (scrollbar, scale, band, panner, a bookmark,
// centring on an event) forgets it.
struct last_click {
    bool valid = false;
    Widget w = nullptr;
    int xpix = 0, ypix = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
// One record serves both graphs, so a click on one forgets the last click on the other.
last_click s_last;

bool views_are(const last_click &c)
{
    const yv_axis_t *y = G_cur_pane->y_axis;
    // Exact comparison of doubles works because the saved values were copied from these same
    // fields, not recomputed.
    return c.xmin == G_x_axis->view_min && c.xmax == G_x_axis->view_max &&
           c.ymin == y->view_min && c.ymax == y->view_max;
}

// Checked before the axes are dereferenced; views_are relies on its caller having done so.
bool have_view()
{
    return G_tfp && G_x_axis && G_cur_pane && G_cur_pane->y_axis && G_graph;
}

// The pointer position of a button or motion event.
void event_pixel(const XEvent *ev, int fallback_x, int fallback_y, int *x, int *y)
{
    *x = fallback_x;
    *y = fallback_y;
    if (!ev)
        return;
    if (ev->type == ButtonPress || ev->type == ButtonRelease) {
        *x = ev->xbutton.x;
        *y = ev->xbutton.y;
    } else if (ev->type == MotionNotify) {
        *x = ev->xmotion.x;
        *y = ev->xmotion.y;
    }
}

}  // namespace

void zoom_push_x(const yv_axis_t *a)
{
    if (!G_graph)
        return;
    XtVaSetValues(G_graph, XmNxrtXAxisMin, XrtFloatToArgVal(a->view_min), XmNxrtXAxisMax,
                  XrtFloatToArgVal(a->view_max), NULL);
}

void zoom_push_y(const yv_axis_t *a, bool per_row)
{
    if (!G_graph)
        return;
    Boolean def = axis_rows_use_default(a) ? True : False;
    // Y2 gets the same bounds as Y, so the two row scales agree.
    XtVaSetValues(G_graph, XmNxrtYAxisMin, XrtFloatToArgVal(a->view_min), XmNxrtYAxisMax,
                  XrtFloatToArgVal(a->view_max), XmNxrtY2AxisMin, XrtFloatToArgVal(a->view_min),
                  XmNxrtY2AxisMax, XrtFloatToArgVal(a->view_max), NULL);
    if (per_row) {
        // Values first, then their use-default flags: setting a value
        // clears its flag.
        XtVaSetValues(G_graph, XmNxrtYTick, XrtFloatToArgVal(1.0), XmNxrtYNum, XrtFloatToArgVal(1.0),
                      XmNxrtY2Tick, XrtFloatToArgVal(1.0), XmNxrtY2Num, XrtFloatToArgVal(1.0), NULL);
        XtVaSetValues(G_graph, XmNxrtYTickUseDefault, def, XmNxrtYNumUseDefault, def,
                      XmNxrtY2TickUseDefault, def, XmNxrtY2NumUseDefault, def, NULL);
    } else {
        XtVaSetValues(G_graph, XmNxrtYTickUseDefault, def, XmNxrtYNumUseDefault, def, NULL);
    }
}

void zoom_update_zoom()
{
    if (!have_view())
        return;
    cursor_wait();
    zoom_push_x(G_x_axis);
    XYL_PP_FIRE(pp_zoom_update_zoom_part2);
    zoom_push_y(G_cur_pane->y_axis, false);
    cursor_reset();
}

void zoom_maingraph_do_zoom(Widget w, XrtModifyCallbackStruct *cbs)
{
    if (!cbs)
        return;
    if (!have_view()) {
        // Only a start can be refused; an end without a view is just dropped.
        if (cbs->reason == XRT_REASON_MODIFY_START)
            cbs->doit = False;
        return;
    }
    const yv_axis_t *x = G_x_axis;
    const yv_axis_t *y = G_cur_pane->y_axis;
    if (cbs->reason == XRT_REASON_MODIFY_START)
        zoom_start_zoom(w, cbs, x->view_min, x->view_max, y->view_min, y->view_max);
    else if (cbs->reason == XRT_REASON_MODIFY_END)
        zoom_end_zoom(w, cbs, x->view_min, x->view_max, y->view_min, y->view_max);
}

void zoom_start_zoom(Widget w, XrtModifyCallbackStruct *cbs, double xlo, double xhi, double ylo,
                     double yhi)
{
    XrtMapResult r{};
    if (have_view() && XrtMap(w, XRT_DATASET1, cbs->x, cbs->y, &r) &&
        axis_point_inside(r.x, r.y, xlo, xhi, ylo, yhi)) {
        cbs->doit = True;
        // The pixels later decide between click and band; the data coordinates become the band's
        // first corner.
        G_zoom_begin = yv_point_t{cbs->x, cbs->y, r.x, r.y};
        G_zoom_in_progress = 1;
        return;
    }
    cbs->doit = False;
    G_zoom_in_progress = 0;
    // A refused band on the panner gets no end: show the rectangle again.
    if (w == G_panner)
        pan_panner_update();
}

void zoom_end_zoom(Widget w, XrtModifyCallbackStruct *cbs, double xlo, double xhi, double ylo,
                   double yhi)
{
    if (!G_zoom_in_progress)
        return;
    // Cleared before the view check, so a band whose trace has gone does not stay open.
    G_zoom_in_progress = 0;
    if (!have_view())
        return;
    yv_axis_t *y = G_cur_pane->y_axis;
    if (axis_is_click(G_zoom_begin.xpix, G_zoom_begin.ypix, cbs->x, cbs->y)) {
        XEvent ev{};
        if (cbs->event) {
            ev = *cbs->event;
        } else {
            // Without an event a release is made up from the callback's pixel, since s_set_center
            // takes its position from an event.
            ev.type = ButtonRelease;
            ev.xbutton.x = cbs->x;
            ev.xbutton.y = cbs->y;
        }
        s_set_center(w, &ev);
    } else {
        XrtMapResult r{};
        if (XrtMap(w, XRT_DATASET1, cbs->x, cbs->y, &r))
            axis_band_windows(G_x_axis, y, G_zoom_begin.x, G_zoom_begin.y, r.x, r.y, xlo, xhi, ylo,
                              yhi);
    }
    // Runs for clicks too, because s_set_center changes the axes without pushing them.
    zoom_update_zoom();
    scroll_update_scrollbar(G_x_axis);
    scroll_update_scrollbar(y);
    scale_update_scalebar(G_x_axis);
    scale_update_scalebar(y);
    pan_panner_update();
}

void s_set_center(Widget w, XEvent *event)
{
    if (!have_view() || !event)
        return;
    int px, py;
    event_pixel(event, 0, 0, &px, &py);
    // On the timeline the pushed view has moved under that pixel, so a repeat would map to another
    // point and shift the view again.
    if (s_last.valid && s_last.w == w && s_last.xpix == px && s_last.ypix == py && views_are(s_last))
        return;
    yv_axis_t *y = G_cur_pane->y_axis;
    XrtMapResult ll{}, ur{}, c{};
    if (XrtUnmap(w, XRT_DATASET1, G_x_axis->view_min, y->view_min, &ll) &&
        XrtUnmap(w, XRT_DATASET1, G_x_axis->view_max, y->view_max, &ur) && XtIsRealized(w)) {
        // Pixel y grows downwards, so the upper right corner has the smaller y: corners (50, 320)
        // and (450, 20) give the middle (250, 170).
        int cx = ll.pix_x + (ur.pix_x - ll.pix_x) / 2;
        int cy = ur.pix_y + (ll.pix_y - ur.pix_y) / 2;
        XWarpPointer(XtDisplay(w), None, XtWindow(w), 0, 0, 0, 0, cx, cy);
    }
    if (XrtMap(w, XRT_DATASET1, px, py, &c)) {
        axis_center_on(G_x_axis, c.x);
        axis_center_on(y, c.y);
    }
    // Saved after centring, so the next click is compared with the resulting view.
    s_last = last_click{true, w, px, py, G_x_axis->view_min, G_x_axis->view_max, y->view_min,
                        y->view_max};
}
