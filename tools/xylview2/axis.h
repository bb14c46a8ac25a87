// axis.h: the view state of the timeline's two axes and its pane, and the
// arithmetic of the viewport over them: the scrollbar and zoom-scale
// settings that a view window gives, the window that a scrollbar value, a
// scale value, a rubber band, a click or a panner drag gives, and their
// clamps. Plain arithmetic, no widget calls: the scroll, scale, zoom and pan
// units push the results to the widgets.
#ifndef XYLVIEW_AXIS_H
#define XYLVIEW_AXIS_H

#include <X11/Intrinsic.h>

// One timeline axis: the time axis (x, milliseconds) or the thread axis (y,
// one row per vid, rows centred on integers).
struct yv_axis_t {
    int is_x;              // 1 for the time axis, 0 for the thread axis
    double min, max, range;  // the full extent; range = max - min
    double view_min, view_max;  // the part the timeline graph shows
    Widget scrollbar;
    int sb_minimum, sb_maximum, sb_value, sb_slider;  // as last pushed
    Widget scale;
    int scale_min, scale_max;  // the scale's bounds, read at load
    int scale_value;           // last pushed or received
    double zoom;               // range / view width
};

// The timeline pane: the form holding the graph, the graph, its y axis.
struct yv_pane_t {
    Widget form;
    Widget graph;
    yv_axis_t *y_axis;
};

// The smallest time extent of an axis (ms): a trace whose events all have
// one time still gets a window that can be divided.
constexpr double AXIS_MIN_TIME_EXTENT = 1e-3;

// Sets the extent and shows all of it. A time axis of no extent (or a
// reversed one) gets AXIS_MIN_TIME_EXTENT; a thread axis is never less
// than one row.
void axis_set_extent(yv_axis_t *a, int is_x, double min, double max);

// The y axis shows tick marks and numbers of its own choice only when the
// window is at least two rows high.
bool axis_rows_use_default(const yv_axis_t *a);

// ---- Scrollbar ------------------------------------------------------------

struct axis_scrollbar_t {
    int maximum, slider, value, page;
};

// The settings that show the view window: about ten steps per window width
// and never fewer than 200 steps; the value counts from the axis minimum.
// The maximum is capped at the largest int and the slider lies in
// 1..maximum.
axis_scrollbar_t axis_scrollbar_for_view(const yv_axis_t *a);
// Stores s as the settings last pushed; true when the value, the maximum or
// the slider changed (only then the widget is written).
bool axis_scrollbar_store(yv_axis_t *a, const axis_scrollbar_t &s);
// The window after the scrollbar moved to value: the width is kept, the
// value counts from the axis minimum and the window never passes either
// end of the axis; a slider at the right end puts the window's end on the
// axis maximum.
void axis_scrollbar_moved(yv_axis_t *a, int value);

// ---- Zoom scales ------------------------------------------------------------

// Time scale, logarithmic: zoom = base^(value / base - 1), and its inverse
// (integer part).
double s_log_new_scale(double base, int value);
int s_log_scale_value(double base, double zoom);
// Thread scale, quadratic: zoom = (value - 1)^2 / (range - 1) + 1, and its
// inverse.
double s_new_scale(double range, int value);
int s_scale_value(double range, double zoom);

// The window after the scale moved to value: centred where it was, kept
// inside the axis; a thread window is never less than one row.
void axis_scale_moved(yv_axis_t *a, int value);
// The scale value for the current window (clamped to the scale's bounds);
// sets zoom. True when it differs from scale_value (then stored).
bool axis_scale_for_view(yv_axis_t *a);

// ---- Rubber band, click, panner ----------------------------------------------

// True when (x, y) lies in the rectangle, bounds included.
bool axis_point_inside(double x, double y, double xlo, double xhi, double ylo, double yhi);
// A press and a release less than 5 pixels apart in both directions are a
// click, not a band.
bool axis_is_click(int press_x, int press_y, int release_x, int release_y);
// The windows of a band from the press (px, py) to the release (rx, ry):
// the release is clipped to the rectangle, the corners are ordered and the
// minimum sizes applied.
void axis_band_windows(yv_axis_t *x, yv_axis_t *y, double px, double py, double rx, double ry,
                       double xlo, double xhi, double ylo, double yhi);
// Minimum sizes of a new window: a thread window is exactly one row on row
// borders when it is less than one row high, and never starts below the
// axis minimum; a time window less than 1e-5 ms wide is widened by 1e-4 ms.
void axis_min_size_y(yv_axis_t *y);
void axis_min_size_x(yv_axis_t *x);
// The window centred on the clicked value c (clipped to the axis first), of
// the current width, narrowed (not shifted) against an end of the axis so
// that c stays in its middle; then the minimum sizes.
void axis_center_on(yv_axis_t *a, double c);
// One step of a panner drag on one axis: the window lo..hi moves by d and
// stops at an end of min..max with its width unchanged.
void axis_pan_step(double *lo, double *hi, double d, double min, double max);

#endif
