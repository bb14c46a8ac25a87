// pan.cpp: the panner (see pan.h).
#include "pan.h"

#include "axis.h"
#include "scroll.h"
#include "xylview_globals.h"
#include "zoom.h"

namespace {

// The corners' pixels when the rectangle was last drawn; not valid after
// the rectangle was hidden, so that the next update draws it again.
bool s_drawn = false;
// Compared with the corners' new pixels in pan_panner_update; they mean something only while
// s_drawn is true.
int s_last_ll_x, s_last_ll_y, s_last_ur_x, s_last_ur_y;

// True when the axes, the pane and the panner can all be read. apply_rectangle tests nothing
// itself and relies on its callers having asked here.
bool have_view()
{
    return G_tfp && G_x_axis && G_cur_pane && G_cur_pane->y_axis && G_panner && G_panner_data;
}

void event_pixel(const XEvent *ev, int *x, int *y)
{
    *x = *y = 0;
    if (!ev)
        return;
    // Button and motion events keep their position in different members of the union; another type
    // gives 0, 0.
    if (ev->type == ButtonPress || ev->type == ButtonRelease) {
        *x = ev->xbutton.x;
        *y = ev->xbutton.y;
    } else if (ev->type == MotionNotify) {
        *x = ev->xmotion.x;
        *y = ev->xmotion.y;
    }
}

void apply_rectangle()
{
    yv_axis_t *y = G_cur_pane->y_axis;
    // The view windows are written first, since pan_panner_update at the end reads G_pan_begin and
    // G_pan_end back from them.
    G_x_axis->view_min = G_pan_begin.x;
    G_x_axis->view_max = G_pan_end.x;
    y->view_min = G_pan_begin.y;
    y->view_max = G_pan_end.y;
    zoom_update_zoom();
    scroll_update_scrollbar(G_x_axis);
    scroll_update_scrollbar(y);
    pan_panner_update();
}

}  // namespace

void s_set_panner_data()
{
    if (!G_panner_data)
        return;
    const float bx = (float)G_pan_begin.x, by = (float)G_pan_begin.y;
    const float ex = (float)G_pan_end.x, ey = (float)G_pan_end.y;
    // Five points close the outline: begin corner, along x, end corner, back along x, and the
    // begin corner again.
    const float xs[5] = {bx, ex, ex, bx, bx};
    const float ys[5] = {by, by, ey, ey, by};
    XrtDataSetXValues(G_panner_data, 0, 0, 5, xs);
    XrtDataSetYValues(G_panner_data, 0, 0, 5, ys);
    XrtDataSetDisplay(G_panner_data, 0, XRT_DISPLAY_SHOW);
    if (G_panner)
        XtVaSetValues(G_panner, XmNxrtData2, G_panner_data, NULL);
}

void s_zero_panner()
{
    s_drawn = false;
    if (!G_panner_data)
        return;
    XrtDataSetDisplay(G_panner_data, 0, XRT_DISPLAY_HIDE);
    if (G_panner)
        XtVaSetValues(G_panner, XmNxrtData2, G_panner_data, NULL);
}

void pan_panner_update()
{
    if (!have_view())
        return;
    const yv_axis_t *y = G_cur_pane->y_axis;
    G_pan_begin.x = G_x_axis->view_min;
    G_pan_begin.y = y->view_min;
    G_pan_end.x = G_x_axis->view_max;
    G_pan_end.y = y->view_max;
    XrtMapResult ll{}, ur{};
    XrtUnmap(G_panner, XRT_DATASET2, G_pan_begin.x, G_pan_begin.y, &ll);
    XrtUnmap(G_panner, XRT_DATASET2, G_pan_end.x, G_pan_end.y, &ur);
    G_pan_begin.xpix = ll.pix_x;
    G_pan_begin.ypix = ll.pix_y;
    G_pan_end.xpix = ur.pix_x;
    G_pan_end.ypix = ur.pix_y;
    if (!s_drawn || ll.pix_x != s_last_ll_x || ll.pix_y != s_last_ll_y || ur.pix_x != s_last_ur_x ||
        ur.pix_y != s_last_ur_y)
        s_set_panner_data();
    s_drawn = true;
    s_last_ll_x = ll.pix_x;
    s_last_ll_y = ll.pix_y;
    s_last_ur_x = ur.pix_x;
    s_last_ur_y = ur.pix_y;
}

void pan_panner_do_zoom(Widget w, XrtModifyCallbackStruct *cbs)
{
    if (!cbs)
        return;
    if (!have_view()) {
        // Without a view the band is refused at its start; an end event is merely ignored.
        if (cbs->reason == XRT_REASON_MODIFY_START)
            cbs->doit = False;
        return;
    }
    const yv_axis_t *x = G_x_axis;
    const yv_axis_t *y = G_cur_pane->y_axis;
    if (cbs->reason == XRT_REASON_MODIFY_START) {
        s_zero_panner();
        zoom_start_zoom(w, cbs, x->min, x->max, y->min, y->max);
    } else if (cbs->reason == XRT_REASON_MODIFY_END) {
        zoom_end_zoom(w, cbs, x->min, x->max, y->min, y->max);
        // A band that changed nothing leaves the corners where they were:
        // the update above may not have redrawn the hidden rectangle.
        pan_panner_update();
    }
}

void pan_move_pan_begin(Widget w, XEvent *event, String *, Cardinal *)
{
    // Cleared first, so that a drag whose release was lost does not go on from its old start.
    G_pan_in_progress = 0;
    if (!have_view())
        return;
    int px, py;
    event_pixel(event, &px, &py);
    XrtMapResult r{};
    if (!XrtMap(w, XRT_DATASET1, px, py, &r))
        return;
    // A press outside the rectangle leaves G_pan_in_progress at 0, so the motion and release that
    // follow do nothing.
    if (axis_point_inside(r.x, r.y, G_pan_begin.x, G_pan_end.x, G_pan_begin.y, G_pan_end.y)) {
        G_pan_movestart = yv_point_t{px, py, r.x, r.y};
        G_pan_in_progress = 1;
    }
}

void pan_move_pan_update(Widget w, XEvent *event, String *, Cardinal *)
{
    if (!G_pan_in_progress || !have_view())
        return;
    int px, py;
    event_pixel(event, &px, &py);
    XrtMapResult r{};
    if (!XrtMap(w, XRT_DATASET1, px, py, &r))
        return;
    const yv_axis_t *y = G_cur_pane->y_axis;
    // The step is measured from the last handled point, not from the press: a start at x 100 with
    // motions to 110 and 115 gives steps of 10 and 5.
    axis_pan_step(&G_pan_begin.x, &G_pan_end.x, r.x - G_pan_movestart.x, G_x_axis->min,
                  G_x_axis->max);
    axis_pan_step(&G_pan_begin.y, &G_pan_end.y, r.y - G_pan_movestart.y, y->min, y->max);
    // Smooth scrolling moves the view with each motion; otherwise only the rectangle moves, and
    // pan_move_pan_end applies it to the view on release.
    if (G_smooth_scroll)
        apply_rectangle();
    else
        s_set_panner_data();
    // Becomes the base of the next motion; without this the distance already moved would be added
    // again.
    G_pan_movestart = yv_point_t{px, py, r.x, r.y};
}

void pan_move_pan_end(Widget, XEvent *, String *, Cardinal *)
{
    // A release without a drag begun inside the rectangle changes nothing.
    if (G_pan_in_progress != 1)
        return;
    G_pan_in_progress = 0;
    if (!have_view())
        return;
    apply_rectangle();
}
