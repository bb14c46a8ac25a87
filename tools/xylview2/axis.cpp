// axis.cpp: the viewport's arithmetic over the axis records (see axis.h).
#include "axis.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A double to int by truncation, held inside the int range (NaN gives lo).
int to_int_clamped(double v, int lo, int hi)
{
    // The negated test also catches NaN, which v < lo would let through to the cast, where the
    // conversion is undefined.
    if (!(v >= (double)lo))
        return lo;
    if (v >= (double)hi)
        return hi;
    return (int)v;
}

double width_of(const yv_axis_t *a)
{
    return a->view_max - a->view_min;
}

// Keeps the window inside the axis by shifting it: down by an excess over
// the maximum, then up by a shortfall under the minimum.
void shift_inside(yv_axis_t *a)
{
    // Both steps keep the width, so a window wider than the axis ends up starting at min and
    // overhanging max: -3..12 on 0..10 becomes 0..15.
    if (a->view_max > a->max) {
        a->view_min -= a->view_max - a->max;
        a->view_max = a->max;
    }
    if (a->view_min < a->min) {
        a->view_max += a->min - a->view_min;
        a->view_min = a->min;
    }
}

}  // namespace

void axis_set_extent(yv_axis_t *a, int is_x, double min, double max)
{
    a->is_x = is_x;
    double least = is_x ? AXIS_MIN_TIME_EXTENT : 1.0;
    // An empty, reversed or NaN extent is widened from min, so range stays positive for the
    // divisions elsewhere.
    if (!(max - min >= least))
        max = min + least;
    a->min = min;
    a->max = max;
    a->range = max - min;
    a->view_min = min;
    a->view_max = max;
    a->zoom = 1.0;
}

bool axis_rows_use_default(const yv_axis_t *a)
{
    return width_of(a) >= 2.0;
}

// Slider and value are fractions of a maximum that grows with the zoom. With range 100 and a view
// of 50..52, maximum is 50 * 10 - 1 = 499, slider 10, value 250 and page 7.
axis_scrollbar_t axis_scrollbar_for_view(const yv_axis_t *a)
{
    double width = width_of(a);
    axis_scrollbar_t s{};
    double m = (width > 0 && a->range > 0) ? std::ceil(a->range / width) * 10 - 1 : (double)INT_MAX;
    s.maximum = m > 200 ? to_int_clamped(m, 200, INT_MAX) : 200;
    double mx = (double)s.maximum;
    s.slider = to_int_clamped(std::ceil(width / a->range * mx), 1, s.maximum);
    s.value = to_int_clamped(std::ceil((a->view_min - a->min) / a->range * mx), 0, INT_MAX);
    // Rounding up can push value plus slider past maximum, which a Motif scrollbar does not
    // accept.
    s.value = std::max(0, std::min(s.value, s.maximum - s.slider));
    // The product is taken in long long because slider can approach INT_MAX.
    s.page = std::max(1, (int)((long long)s.slider * 3 / 4));
    return s;
}

bool axis_scrollbar_store(yv_axis_t *a, const axis_scrollbar_t &s)
{
    a->sb_minimum = 0;
    if (s.value == a->sb_value && s.maximum == a->sb_maximum && s.slider == a->sb_slider)
        return false;
    a->sb_value = s.value;
    a->sb_maximum = s.maximum;
    a->sb_slider = s.slider;
    return true;
}

void axis_scrollbar_moved(yv_axis_t *a, int value)
{
    double width = width_of(a);
    a->sb_value = value;
    if (a->sb_maximum <= 0)
        return;  // never set up: nothing to map the value through
    // At the far end the window is pinned to max, since rounding would miss it: value 489 of 499
    // with range 100 and width 2 would give about 97.996..99.996.
    if ((long long)value + a->sb_slider >= a->sb_maximum) {
        a->view_max = a->max;
        a->view_min = std::max(a->min, a->max - width);
        return;
    }
    a->view_min = a->min + (double)value * a->range / (double)a->sb_maximum;
    a->view_max = a->view_min + width;
    shift_inside(a);
}

// For base 10, value 10 gives zoom 1, 20 gives 10 and 30 gives 100.
double s_log_new_scale(double base, int value)
{
    return std::pow(base, (double)value / base - 1);
}

int s_log_scale_value(double base, double zoom)
{
    if (!(zoom > 0))
        return INT_MIN;
    // Using log10 makes this the inverse of s_log_new_scale for base 10 only, rounded down: zoom
    // 50 gives 26.
    return to_int_clamped(base * (std::log10(zoom) + 1), INT_MIN, INT_MAX);
}

// Quadratic scale from zoom 1 at value 1 to zoom range at value range: with range 101, value 51
// gives 2500 / 100 + 1 = 26.
double s_new_scale(double range, int value)
{
    if (range == 1)
        return 1;
    long long v = (long long)value - 1;
    return (double)(v * v) / (range - 1) + 1;
}

int s_scale_value(double range, double zoom)
{
    double p = (range - 1) * (zoom - 1);
    if (!(p > 0))
        return 1;
    // The limit of INT_MAX - 1 leaves room for the added 1.
    return to_int_clamped(std::sqrt(p), 0, INT_MAX - 1) + 1;
}

void axis_scale_moved(yv_axis_t *a, int value)
{
    // The centre is taken before the window changes, so zooming holds it unless shift_inside has
    // to move the window.
    double centre = a->view_min + width_of(a) / 2;
    a->scale_value = value;
    a->zoom = a->is_x ? s_log_new_scale(10, value) : s_new_scale(a->range, value);
    double width = a->range / a->zoom;
    // Rows never zoom below one row, and zoom is reset to match that width.
    if (!a->is_x && width < 1.0) {
        width = 1.0;
        a->zoom = a->range;
    }
    a->view_min = centre - width / 2;
    a->view_max = centre + width / 2;
    shift_inside(a);
}

bool axis_scale_for_view(yv_axis_t *a)
{
    a->zoom = a->range / width_of(a);
    int v = a->is_x ? s_log_scale_value(10, a->zoom) : s_scale_value(a->range, a->zoom);
    // The lower limit is applied last, so the INT_MIN given for an unusable zoom becomes
    // scale_min.
    v = std::min(v, a->scale_max);
    v = std::max(v, a->scale_min);
    if (v == a->scale_value)
        return false;
    a->scale_value = v;
    return true;
}

bool axis_point_inside(double x, double y, double xlo, double xhi, double ylo, double yhi)
{
    return x >= xlo && x <= xhi && y >= ylo && y <= yhi;
}

bool axis_is_click(int press_x, int press_y, int release_x, int release_y)
{
    return std::abs(release_x - press_x) < 5 && std::abs(release_y - press_y) < 5;
}

void axis_min_size_y(yv_axis_t *y)
{
    if (y->view_min + 1.0 > y->max)
        y->view_min = y->max - 1.0;
    if (width_of(y) < 1.0) {
        // A view of 3.0..3.2 becomes 2.5..3.5.
        y->view_max = std::floor(y->view_max) + 0.5;
        y->view_min = y->view_max - 1.0;
    }
    // A row below the first one would show nothing: the first row instead.
    if (y->view_min < y->min) {
        y->view_min = y->min;
        y->view_max = y->min + 1.0;
    }
}

void axis_min_size_x(yv_axis_t *x)
{
    if (width_of(x) < 1e-5) {
        // Near the axis end the window grows to the left, as growing right could pass max.
        if (x->max - x->view_max < 1e-4)
            x->view_min -= 1e-4;
        else
            x->view_max += 1e-4;
    }
}

void axis_band_windows(yv_axis_t *x, yv_axis_t *y, double px, double py, double rx, double ry,
                       double xlo, double xhi, double ylo, double yhi)
{
    // Only the release point is clamped, so the press point must already lie inside the bounds.
    rx = std::clamp(rx, xlo, xhi);
    ry = std::clamp(ry, ylo, yhi);
    x->view_min = std::min(px, rx);
    x->view_max = std::max(px, rx);
    y->view_min = std::min(py, ry);
    y->view_max = std::max(py, ry);
    axis_min_size_y(y);
    axis_min_size_x(x);
}

void axis_center_on(yv_axis_t *a, double c)
{
    c = std::clamp(c, a->min, a->max);
    double w = width_of(a);
    a->view_min = c - w / 2;
    a->view_max = c + w / 2;
    // Unlike shift_inside, this narrows the window to keep c central: on 0..100, width 40 at c =
    // 10 becomes 0..20. At c = min the width falls to zero, which the minimum-size step below
    // repairs.
    if (a->view_min < a->min) {
        a->view_min = a->min;
        a->view_max = 2 * c - a->min;
    }
    if (a->view_max > a->max) {
        a->view_min = 2 * c - a->max;
        a->view_max = a->max;
    }
    if (a->is_x)
        axis_min_size_x(a);
    else
        axis_min_size_y(a);
}

// Limiting the leading edge first and deriving the other keeps the width: 10..30 moved by 80 with
// max 100 stops at 80..100.
void axis_pan_step(double *lo, double *hi, double d, double min, double max)
{
    double w = *hi - *lo;
    if (d > 0) {
        *hi = std::min(*hi + d, max);
        *lo = *hi - w;
    } else {
        *lo = std::max(*lo + d, min);
        *hi = *lo + w;
    }
}
