// The viewport's arithmetic over axis records: scrollbar settings and moves,
// both zoom scales with their round trips, rubber-band clipping and minimum
// sizes, centring on a click and panner drag steps.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "axis.h"

namespace {

yv_axis_t axis(int is_x, double min, double max, double vmin, double vmax)
{
    yv_axis_t a{};
    axis_set_extent(&a, is_x, min, max);
    a.view_min = vmin;
    a.view_max = vmax;
    a.scale_min = is_x ? 10 : 1;
    a.scale_max = is_x ? 70 : 100;
    return a;
}

TEST(Axis, ExtentOfOneTimeOrNoRowsIsNeverEmpty)
{
    yv_axis_t x{};
    axis_set_extent(&x, 1, 0.0, 0.0);
    EXPECT_EQ(x.max, AXIS_MIN_TIME_EXTENT);
    EXPECT_GT(x.range, 0.0);
    EXPECT_EQ(x.view_min, 0.0);
    EXPECT_EQ(x.view_max, x.max);
    yv_axis_t y{};
    axis_set_extent(&y, 0, 0.5, 0.5);
    EXPECT_EQ(y.range, 1.0);
    axis_set_extent(&y, 0, 0.5, 64.5);
    EXPECT_EQ(y.range, 64.0);
}

struct sb_case {
    double min, max, vmin, vmax;
    int maximum, slider, value, page;
};

TEST(Axis, ScrollbarForView)
{
    const sb_case cases[] = {
        {0, 1000, 0, 1000, 200, 200, 0, 150},      // whole range
        {0, 1000, 0, 1, 9999, 10, 0, 7},           // 1/1000 of the range
        {0, 1000, 500, 501, 9999, 10, 5000, 7},    // in the middle
        {0, 1000, 999, 1000, 9999, 10, 9989, 7},   // at the end: value at most max - slider
        {0, 100, 0, 50, 200, 100, 0, 75},          // ceil(2)*10-1 = 19: the 200 floor
        {0, 100, 0, 4, 249, 10, 0, 7},             // ceil(25)*10-1
        {0.5, 64.5, 0.5, 64.5, 200, 200, 0, 150},  // thread axis whole; value clamps at 0..M-slider
    };
    for (const sb_case &c : cases) {
        yv_axis_t a = axis(1, c.min, c.max, c.vmin, c.vmax);
        axis_scrollbar_t s = axis_scrollbar_for_view(&a);
        EXPECT_EQ(s.maximum, c.maximum) << c.vmin << ".." << c.vmax;
        EXPECT_EQ(s.slider, c.slider) << c.vmin << ".." << c.vmax;
        EXPECT_EQ(s.value, c.value) << c.vmin << ".." << c.vmax;
        EXPECT_EQ(s.page, c.page) << c.vmin << ".." << c.vmax;
    }
}

TEST(Axis, ScrollbarMaximumCappedAndSliderAtLeastOne)
{
    // A 1e-5 ms window over ten hours: ceil(range / width) * 10 is far above
    // an int; the maximum stops at INT_MAX and the slider at 1.
    yv_axis_t a = axis(1, 0, 3.6e7, 1.8e7, 1.8e7 + 1e-5);
    axis_scrollbar_t s = axis_scrollbar_for_view(&a);
    EXPECT_EQ(s.maximum, INT_MAX);
    EXPECT_EQ(s.slider, 1);
    EXPECT_GE(s.value, 0);
    EXPECT_LE((long long)s.value + s.slider, (long long)s.maximum);
    EXPECT_EQ(s.page, 1);
    // A window that collapsed to nothing divides nothing by zero.
    a.view_max = a.view_min;
    s = axis_scrollbar_for_view(&a);
    EXPECT_EQ(s.maximum, INT_MAX);
    EXPECT_GE(s.slider, 1);
}

TEST(Axis, ScrollbarStoreSaysWhetherAnythingChanged)
{
    yv_axis_t a = axis(1, 0, 1000, 0, 1000);
    axis_scrollbar_t s = axis_scrollbar_for_view(&a);
    EXPECT_TRUE(axis_scrollbar_store(&a, s));
    EXPECT_EQ(a.sb_maximum, 200);
    EXPECT_FALSE(axis_scrollbar_store(&a, s));
    s.value++;
    EXPECT_TRUE(axis_scrollbar_store(&a, s));
}

TEST(Axis, ScrollbarMovedKeepsWidthAndEndsOnMaximumAtTheRightEnd)
{
    yv_axis_t a = axis(1, 0, 1000, 0, 1);
    axis_scrollbar_store(&a, axis_scrollbar_for_view(&a));  // 9999, slider 10
    axis_scrollbar_moved(&a, 5000);
    EXPECT_DOUBLE_EQ(a.view_min, 5000.0 * 1000 / 9999);
    EXPECT_DOUBLE_EQ(a.view_max - a.view_min, 1.0);
    axis_scrollbar_moved(&a, 9989);  // value + slider = maximum
    EXPECT_EQ(a.view_max, 1000.0);
    EXPECT_DOUBLE_EQ(a.view_min, 999.0);  // the width is kept at the end too
}

// The value counts from the axis minimum: at either end a thread window
// shows whole rows of the axis, never a part of a row outside it, with the
// rows from 1 (axis from 0.5) and from 0 (axis from -0.5); a value between
// the ends keeps the width and stays inside the axis.
TEST(Axis, ScrollbarCountsFromTheAxisMinimum)
{
    struct {
        double min, max, vmin, vmax;
    } const cases[] = {
        {0.5, 4.5, 2.0, 3.0},    // 4 rows from 1, one row shown
        {-0.5, 3.5, 1.0, 2.0},   // 4 rows from 0 (-z), one row shown
        {0.5, 64.5, 10.5, 18.5}, // 64 rows, eight shown
        {-0.5, 2.5, 0.0, 2.0},   // 3 rows, two shown: a slider of 134 of 200
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        yv_axis_t y = axis(0, c.min, c.max, c.vmin, c.vmax);
        double width = c.vmax - c.vmin;
        axis_scrollbar_t s = axis_scrollbar_for_view(&y);
        axis_scrollbar_store(&y, s);
        EXPECT_EQ(s.value, (int)std::ceil((c.vmin - c.min) / y.range * s.maximum));
        // Bottom end: the first row's lower border.
        axis_scrollbar_moved(&y, 0);
        EXPECT_EQ(y.view_min, c.min);
        EXPECT_DOUBLE_EQ(y.view_max, c.min + width);
        EXPECT_EQ(axis_scrollbar_for_view(&y).value, 0);
        // Top end: the last row's upper border, the same width.
        axis_scrollbar_moved(&y, s.maximum - s.slider);
        EXPECT_EQ(y.view_max, c.max);
        EXPECT_DOUBLE_EQ(y.view_min, c.max - width);
        EXPECT_EQ(axis_scrollbar_for_view(&y).value, s.maximum - s.slider);
        // Every value in between: the width kept, inside the axis.
        for (int v = 0; v <= s.maximum - s.slider; v++) {
            axis_scrollbar_moved(&y, v);
            EXPECT_GE(y.view_min, c.min) << v;
            EXPECT_LE(y.view_max, c.max) << v;
            EXPECT_NEAR(y.view_max - y.view_min, width, 1e-9) << v;
            if (v + s.slider < s.maximum) {
                EXPECT_DOUBLE_EQ(y.view_min, c.min + v * y.range / s.maximum) << v;
            }
        }
    }
}

TEST(Axis, LogScaleFormulas)
{
    EXPECT_DOUBLE_EQ(s_log_new_scale(10, 10), 1.0);
    EXPECT_NEAR(s_log_new_scale(10, 20), 10.0, 1e-9);
    EXPECT_NEAR(s_log_new_scale(10, 70), 1e6, 1e-3);
    EXPECT_EQ(s_log_scale_value(10, 1.0), 10);
    EXPECT_EQ(s_log_scale_value(10, 1e6), 70);
    // The inverse truncates 10 * (log10(zoom) + 1) toward zero: a value's
    // zoom, 10^(value / 10 - 1), reads back as that value, or as one step
    // less where pow and log10 lose the last bit; the expected value is the
    // same expression computed here.
    for (int v = 10; v <= 70; v++) {
        int back = s_log_scale_value(10, s_log_new_scale(10, v));
        EXPECT_TRUE(back == v || back == v - 1) << v;
        double expect = 10 * (std::log10(std::pow(10.0, v / 10.0 - 1)) + 1);
        EXPECT_EQ(back, (int)expect) << v;
    }
}

TEST(Axis, QuadraticScaleFormulas)
{
    EXPECT_EQ(s_new_scale(1, 5), 1.0);
    EXPECT_EQ(s_new_scale(64, 1), 1.0);
    EXPECT_EQ(s_new_scale(64, 64), 64.0);
    EXPECT_DOUBLE_EQ(s_new_scale(64, 10), 81.0 / 63 + 1);
    EXPECT_EQ(s_scale_value(64, 1.0), 1);
    EXPECT_EQ(s_scale_value(64, 64.0), 64);
    EXPECT_EQ(s_scale_value(64, 0.5), 1);  // below zoom 1: no square root of a negative
    for (int v = 1; v <= 64; v++)
        EXPECT_EQ(s_scale_value(64, s_new_scale(64, v)), (int)std::sqrt(63 * (s_new_scale(64, v) - 1)) + 1);
}

TEST(Axis, TimeScaleDividesWindowByTenPerTenSteps)
{
    yv_axis_t a = axis(1, 0, 1000, 0, 1000);
    axis_scale_moved(&a, 10);
    EXPECT_EQ(a.view_min, 0.0);
    EXPECT_EQ(a.view_max, 1000.0);
    axis_scale_moved(&a, 20);
    EXPECT_NEAR(a.view_max - a.view_min, 100.0, 1e-9);
    EXPECT_NEAR(a.view_min, 450.0, 1e-9);
    axis_scale_moved(&a, 30);
    EXPECT_NEAR(a.view_max - a.view_min, 10.0, 1e-9);
    EXPECT_NEAR(a.view_min + 5, 500.0, 1e-9);
    // Zooming out near an end shifts the window inside the axis.
    a.view_min = 990;
    a.view_max = 1000;
    axis_scale_moved(&a, 20);
    EXPECT_EQ(a.view_max, 1000.0);
    EXPECT_NEAR(a.view_min, 900.0, 1e-9);
}

TEST(Axis, ThreadScaleNeverBelowOneRow)
{
    yv_axis_t y = axis(0, 0.5, 10.5, 0.5, 10.5);
    axis_scale_moved(&y, 10);  // zoom = 81/9 + 1 = 10 = range: one row
    EXPECT_DOUBLE_EQ(y.view_max - y.view_min, 1.0);
    EXPECT_DOUBLE_EQ(y.view_min, 5.0);
    axis_scale_moved(&y, 50);  // further: still that row
    EXPECT_DOUBLE_EQ(y.view_min, 5.0);
    EXPECT_DOUBLE_EQ(y.view_max, 6.0);
    EXPECT_EQ(y.zoom, y.range);
}

TEST(Axis, ScaleFromViewClampsAndSaysWhetherChanged)
{
    yv_axis_t x = axis(1, 0, 1000, 0, 1000);
    x.scale_value = 10;
    EXPECT_FALSE(axis_scale_for_view(&x));
    x.view_max = 100;
    EXPECT_TRUE(axis_scale_for_view(&x));
    EXPECT_EQ(x.scale_value, s_log_scale_value(10, 10.0));
    x.view_max = 1e-7;  // zoom 1e10: clamped to 70
    EXPECT_TRUE(axis_scale_for_view(&x));
    EXPECT_EQ(x.scale_value, 70);
    yv_axis_t y = axis(0, 0.5, 1000.5, 0.5, 1.5);
    EXPECT_TRUE(axis_scale_for_view(&y));
    EXPECT_EQ(y.scale_value, 100);  // one row of 1000 is above the scale's 100
}

struct band_case {
    const char *what;
    double px, py, rx, ry;
    double xmin, xmax, ymin, ymax;  // result
};

TEST(Axis, BandWindows)
{
    // Axes: x 0..1000, y 0.5..64.5; the band rectangle is the view window
    // 100..200, 10.5..20.5.
    const band_case cases[] = {
        {"left to right", 120, 12, 180, 18, 120, 180, 12, 18},
        {"right to left", 180, 18, 120, 12, 120, 180, 12, 18},
        {"released outside: clipped", 150, 15, 500, 90, 150, 200, 15, 20.5},
        {"released below and left", 150, 15, -3, -3, 100, 150, 10.5, 15},
        {"under a row, upper end 3.7", 120, 15, 180, 15.5, 120, 180, 14.5, 15.5},
        {"zero width in time", 150, 12, 150, 18, 150, 150 + 1e-4, 12, 18},
    };
    for (const band_case &c : cases) {
        yv_axis_t x = axis(1, 0, 1000, 100, 200);
        yv_axis_t y = axis(0, 0.5, 64.5, 10.5, 20.5);
        axis_band_windows(&x, &y, c.px, c.py, c.rx, c.ry, 100, 200, 10.5, 20.5);
        EXPECT_DOUBLE_EQ(x.view_min, c.xmin) << c.what;
        EXPECT_DOUBLE_EQ(x.view_max, c.xmax) << c.what;
        EXPECT_DOUBLE_EQ(y.view_min, c.ymin) << c.what;
        EXPECT_DOUBLE_EQ(y.view_max, c.ymax) << c.what;
    }
}

struct row_case {
    double min, max, lo, hi;
    double vmin, vmax;
};

TEST(Axis, OneRowRule)
{
    const row_case cases[] = {
        {0.5, 64.5, 3.2, 3.7, 2.5, 3.5},     // as computed: floor(3.7) + 0.5
        {0.5, 64.5, 3.0, 5.0, 3.0, 5.0},     // a row or more: unchanged
        {0.5, 64.5, 64.1, 64.3, 63.5, 64.5},  // within a row of the maximum
        {0.5, 64.5, 0.6, 0.9, 0.5, 1.5},     // lower half of the first row: the first row
        {-0.5, 63.5, -0.4, -0.1, -0.5, 0.5},  // the same with -z
        {-0.5, 63.5, 3.2, 3.7, 2.5, 3.5},    // -z elsewhere: as computed
        {0.5, 1.5, 0.7, 0.8, 0.5, 1.5},      // a single row
    };
    for (const row_case &c : cases) {
        yv_axis_t y = axis(0, c.min, c.max, c.lo, c.hi);
        axis_min_size_y(&y);
        EXPECT_DOUBLE_EQ(y.view_min, c.vmin) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(y.view_max, c.vmax) << c.lo << ".." << c.hi;
    }
}

TEST(Axis, MinimumTimeBandAtTheEndOfALongTrace)
{
    // Ten hours of trace; a band of no width on the very end widens
    // downwards and keeps its doubles (a float could not tell the bounds
    // apart), and everything that divides by the width stays finite.
    yv_axis_t x = axis(1, 0, 3.6e7, 3.6e7, 3.6e7);
    axis_min_size_x(&x);
    EXPECT_DOUBLE_EQ(x.view_max, 3.6e7);
    EXPECT_DOUBLE_EQ(x.view_min, 3.6e7 - 1e-4);
    EXPECT_GT(x.view_max - x.view_min, 0.0);
    EXPECT_EQ((float)x.view_min, (float)x.view_max);  // what the kit gets collapses
    x.scale_value = 0;
    axis_scale_for_view(&x);
    EXPECT_EQ(x.scale_value, 70);
    axis_scrollbar_t s = axis_scrollbar_for_view(&x);
    EXPECT_LE((long long)s.value + s.slider, (long long)s.maximum);
    EXPECT_GE(s.slider, 1);
    // In the middle the band widens upwards.
    yv_axis_t m = axis(1, 0, 3.6e7, 5, 5);
    axis_min_size_x(&m);
    EXPECT_DOUBLE_EQ(m.view_min, 5.0);
    EXPECT_DOUBLE_EQ(m.view_max, 5.0 + 1e-4);
}

TEST(Axis, ClickOrBand)
{
    EXPECT_TRUE(axis_is_click(100, 100, 100, 100));
    EXPECT_TRUE(axis_is_click(100, 100, 104, 96));
    EXPECT_FALSE(axis_is_click(100, 100, 105, 100));
    EXPECT_FALSE(axis_is_click(100, 100, 100, 95));
}

struct center_case {
    const char *what;
    double min, max, vmin, vmax, c;
    double rmin, rmax;
};

TEST(Axis, CenterOnClick)
{
    const center_case cases[] = {
        {"inside", 0, 1000, 100, 200, 500, 450, 550},
        {"a quarter width from the start", 0, 1000, 100, 200, 25, 0, 50},
        {"a quarter width from the end", 0, 1000, 100, 200, 975, 950, 1000},
        {"beyond the end: clipped first", 0, 1000, 100, 200, 1200, 1000 - 1e-4, 1000},
        {"whole range stays whole", 0, 1000, 0, 1000, 500, 0, 1000},
    };
    for (const center_case &c : cases) {
        yv_axis_t x = axis(1, c.min, c.max, c.vmin, c.vmax);
        axis_center_on(&x, c.c);
        EXPECT_DOUBLE_EQ(x.view_min, c.rmin) << c.what;
        EXPECT_DOUBLE_EQ(x.view_max, c.rmax) << c.what;
    }
    // A thread click on the first row's lower border: one row, not an empty
    // window below the axis.
    yv_axis_t y = axis(0, 0.5, 64.5, 0.5, 8.5);
    axis_center_on(&y, 0.2);
    EXPECT_DOUBLE_EQ(y.view_min, 0.5);
    EXPECT_DOUBLE_EQ(y.view_max, 1.5);
}

TEST(Axis, PanStepStopsAtTheEndsWithItsSize)
{
    double lo = 100, hi = 200;
    axis_pan_step(&lo, &hi, 50, 0, 1000);
    EXPECT_EQ(lo, 150);
    EXPECT_EQ(hi, 250);
    axis_pan_step(&lo, &hi, 5000, 0, 1000);
    EXPECT_EQ(hi, 1000);
    EXPECT_EQ(lo, 900);
    axis_pan_step(&lo, &hi, -5000, 0, 1000);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_TRUE(axis_point_inside(0, 0, 0, 1, 0, 1));
    EXPECT_TRUE(axis_point_inside(1, 1, 0, 1, 0, 1));
    EXPECT_FALSE(axis_point_inside(1.0001, 0.5, 0, 1, 0, 1));
}

}  // namespace
