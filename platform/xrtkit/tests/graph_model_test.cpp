// The graph's model without X: mapping both ways, data set 2 through the
// y2 axis, extrapolation, picking, ticks and numbers, automatic bounds,
// and the drawing reductions checked against drawing every point.
#include <gtest/gtest.h>

#include "graph_model.h"

#include <Xrt/Xrt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

using xrtk::GraphModel;
using xrtk::GraphSettings;

// A finished layout with the facts of both data objects, kept together because gm_pick and
// gm_draw_data want the facts beside the model. The layout goes on referring to the caller's
// XrtData: a set hidden after lay() is skipped by the next pick. So the data has to outlive the
// last use of a Laid.
struct Laid {
    GraphModel m;
    xrtk::DataFacts f1, f2;
};

// Runs the model's steps in the order they depend on each other: facts of each data object, then
// the layout from settings and facts, then, if asked, the drawing from all three. The settings
// come by value, so the size filled in here does not reach the caller's copy.
Laid lay(GraphSettings s, bool draw = false, bool reduce = true)
{
    // Both assignments hang on the width alone: a test that sets only a height gets 300 all the
    // same.
    if (!s.width)
        s.width = 400, s.height = 300;
    Laid l;
    xrtk::gm_facts(s.data, &l.f1);
    xrtk::gm_facts(s.data2, &l.f2);
    xrtk::gm_layout(l.m, s, l.f1, l.f2);
    // Mapping, picking and axis tests need only the layout. With reduce false every point is
    // drawn, which is the reference the reduced drawing is compared with.
    if (draw) {
        xrtk::DrawOptions o;
        o.reduce = reduce;
        o.threads = 3;
        xrtk::gm_draw_data(l.m, l.f1, l.f2, o);
    }
    return l;
}

// Fixes all four bounds, so that the automatic ones play no part and a test can work out the
// expected pixels from its own numbers.
GraphSettings bounded(float x0, float x1, float y0, float y1)
{
    GraphSettings s;
    s.x.min = x0, s.x.max = x1, s.y.min = y0, s.y.max = y1;
    return s;
}

TEST(GraphMap, PixelToDataToPixelIsExactAndDataRoundsToTheNearestPixel)
{
    // The ranges differ widely in size and the last plot is small, so that a loss of precision in
    // either direction would show up as a pixel that does not come back.
    struct Case {
        float x0, x1, y0, y1;
        int width, height;
    } cases[] = {{0, 100, 0, 10, 400, 300}, {-3.5f, 1e6f, 1, 64, 1280, 900}, {1e-6f, 2e-6f, -1e9f, 1e9f, 97, 61}};
    for (const Case &c : cases) {
        GraphSettings s = bounded(c.x0, c.x1, c.y0, c.y1);
        s.width = c.width, s.height = c.height;
        Laid l = lay(s);
        const GraphModel &m = l.m;
        // The walk starts 50 pixels left of the plot and ends 50 past its right side, so the round
        // trip is also checked where values are extrapolated. Steps of 7 and 11 keep the number of
        // checks down.
        for (int px = m.area_x - 50; px < m.area_x + m.area_w + 50; px += 7)
            for (int py = m.area_y - 30; py < m.area_y + m.area_h + 30; py += 11) {
                double x, y;
                bool inside;
                ASSERT_TRUE(xrtk::gm_map(m, 1, px, py, &x, &y, &inside));
                // The plot is half open: area_x is inside, area_x + area_w is the first column
                // outside.
                EXPECT_EQ(inside, px >= m.area_x && px < m.area_x + m.area_w && py >= m.area_y &&
                                      py < m.area_y + m.area_h);
                int qx, qy;
                ASSERT_TRUE(xrtk::gm_unmap(m, 1, x, y, &qx, &qy));
                ASSERT_EQ(qx, px);
                ASSERT_EQ(qy, py);
            }
        // The axis ends are the plot's edge pixels; a value 0.4 pixel past
        // one rounds back to it, 0.6 to the next.
        int px, py;
        // Pixel rows grow downwards, so the largest y belongs to the top row, area_y.
        xrtk::gm_unmap(m, 1, c.x0, c.y1, &px, &py);
        EXPECT_EQ(px, m.area_x);
        EXPECT_EQ(py, m.area_y);
        // Data units per pixel. Both ends of the axis lie on pixels, so area_w columns have area_w
        // - 1 steps between them: 0 to 100 over 101 columns would be 1 per pixel. The subtraction
        // is done in double so that the float bounds lose nothing.
        double unit = (c.x1 - (double)c.x0) / (m.area_w - 1);
        xrtk::gm_unmap(m, 1, c.x0 + 0.4 * unit, c.y1, &px, &py);
        EXPECT_EQ(px, m.area_x);
        xrtk::gm_unmap(m, 1, c.x0 + 0.6 * unit, c.y1, &px, &py);
        EXPECT_EQ(px, m.area_x + 1);
    }
}

TEST(GraphMap, ExtrapolatesLinearlyOutsideThePlot)
{
    Laid l = lay(bounded(0, 100, 0, 10));
    const GraphModel &m = l.m;
    double per_px = 100.0 / (m.area_w - 1);
    double x, y;
    bool inside;
    // The last row of the plot is area_y + area_h - 1, so a pixel at area_y + area_h + 20 is 21
    // rows below y = 0, which is where the -21 further down comes from. The column is 40 steps
    // left of x = 0.
    ASSERT_TRUE(xrtk::gm_map(m, 1, m.area_x - 40, m.area_y + m.area_h + 20, &x, &y, &inside));
    EXPECT_FALSE(inside);
    EXPECT_NEAR(x, -40 * per_px, 1e-9);
    EXPECT_LT(y, 0);
    EXPECT_NEAR(y, -21 * 10.0 / (m.area_h - 1), 1e-9);
    int px, py;
    // 250 is two and a half times the x range. 20 is twice the y range, which puts it one full
    // plot height, area_h - 1 rows, above the top row.
    xrtk::gm_unmap(m, 1, 250.0, 20.0, &px, &py);
    EXPECT_EQ(px, m.area_x + (int)std::lround(250 / per_px));
    EXPECT_EQ(py, m.area_y - (m.area_h - 1));
    // Data sets are numbered 1 and 2; with another number both directions return false.
    EXPECT_FALSE(xrtk::gm_map(m, 0, 1, 1, &x, &y, &inside));
    EXPECT_FALSE(xrtk::gm_unmap(m, 3, 1, 1, &px, &py));
}

TEST(GraphMap, DataSet2GoesThroughTheY2Axis)
{
    // Each case gives the y2 values that must fall on the same rows as y = 0 and y = 10. With mult
    // 3 and const 5 these are 3 * 0 + 5 = 5 and 3 * 10 + 5 = 35; with nothing set, y2 equals y.
    struct Case {
        float y2min, y2max, mult, cst;
        double want_lo, want_hi;   // y2 at y = 0 and y = 10
    } cases[] = {
        {100, 200, XRT_FLOAT_DEFAULT, XRT_FLOAT_DEFAULT, 100, 200},   // bounds set
        {XRT_FLOAT_DEFAULT, XRT_FLOAT_DEFAULT, 3, 5, 5, 35},          // y2 = 3 y + 5
        {XRT_FLOAT_DEFAULT, XRT_FLOAT_DEFAULT, XRT_FLOAT_DEFAULT, XRT_FLOAT_DEFAULT, 0, 10},
        {-1, 1, 3, 5, -1, 1},                                         // bounds win over mult
    };
    for (const Case &c : cases) {
        GraphSettings s = bounded(0, 100, 0, 10);
        s.y2.min = c.y2min, s.y2.max = c.y2max, s.y_axis_mult = c.mult, s.y_axis_const = c.cst;
        Laid l = lay(s);
        int px, py1, py2;
        xrtk::gm_unmap(l.m, 1, 50, 0, &px, &py1);
        xrtk::gm_unmap(l.m, 2, 50, c.want_lo, &px, &py2);
        EXPECT_EQ(py1, py2) << c.want_lo;
        xrtk::gm_unmap(l.m, 1, 50, 10, &px, &py1);
        xrtk::gm_unmap(l.m, 2, 50, c.want_hi, &px, &py2);
        EXPECT_EQ(py1, py2) << c.want_hi;
        double x, y;
        bool inside;
        // The way back: the pixel of y = 10, read through data set 2, has to give the y2 value
        // again. The tolerance grows with the value, and the small constant keeps it above zero.
        xrtk::gm_map(l.m, 2, px, py1, &x, &y, &inside);
        EXPECT_NEAR(y, c.want_hi, 1e-6 * std::fabs(c.want_hi) + 1e-9);
    }
}

// Builds general data from lists of x, y pairs. The sets may differ in length and an empty list
// gives a set without points, since the data starts with no points and each one is added singly.
// The caller destroys the result.
XrtData *points(std::vector<std::vector<std::pair<float, float>>> sets)
{
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, (int)sets.size(), 0);
    for (size_t s = 0; s < sets.size(); s++)
        for (size_t p = 0; p < sets[s].size(); p++)
            XrtDataSetPoint(d, (int)s, (int)p, sets[s][p].first, sets[s][p].second);
    return d;
}

TEST(GraphPick, NearestPointByFocusSkippingHiddenSets)
{
    XrtData *d = points({{{10, 1}, {50, 5}, {60, 9}}, {{52, 2}, {90, 9}}, {}});
    GraphSettings s = bounded(0, 100, 0, 10);
    s.data = d;
    Laid l = lay(s);
    auto px_of = [&](double x, double y) {
        int px, py;
        xrtk::gm_unmap(l.m, 1, x, y, &px, &py);
        return std::pair<int, int>{px, py};
    };
    // The probe lies at (52, 5). By x alone set 1's point (52, 2) is exact, by y alone set 0's
    // (50, 5) is. In the plane (50, 5) wins: it is 2 of 100 units off sideways, while (52, 2) is 3
    // of 10 units off in height.
    auto [ax, ay] = px_of(52, 5);   // x of set 1 point 0, y of set 0 point 1
    struct Case {
        int focus, set, point;
    } cases[] = {{XRT_PICK_FOCUS_X, 1, 0}, {XRT_PICK_FOCUS_Y, 0, 1}, {XRT_PICK_FOCUS_XY, 0, 1}};
    for (const Case &c : cases) {
        xrtk::Pick p;
        ASSERT_TRUE(xrtk::gm_pick(l.m, 1, ax, ay, c.focus, l.f1, &p));
        EXPECT_EQ(p.set, c.set) << c.focus;
        EXPECT_EQ(p.point, c.point) << c.focus;
        // With a single-axis focus the other coordinate does not count, so both exact matches have
        // distance 0. In the plane only the columns between x = 50 and x = 52 remain.
        EXPECT_EQ(p.distance, c.focus == XRT_PICK_FOCUS_XY ? ax - px_of(50, 5).first : 0) << c.focus;
    }
    // Distance in pixels, in the plane.
    xrtk::Pick p;
    auto [bx, by] = px_of(90, 9);
    // Offsets of 3 and 4 pixels make a distance of sqrt(9 + 16) = 5.
    ASSERT_TRUE(xrtk::gm_pick(l.m, 1, bx + 3, by + 4, XRT_PICK_FOCUS_XY, l.f1, &p));
    EXPECT_EQ(p.set, 1);
    EXPECT_EQ(p.point, 1);
    EXPECT_EQ(p.distance, 5);
    // Hidden sets are skipped; with every set hidden nothing is picked.
    XrtDataSetDisplay(d, 1, XRT_DISPLAY_HIDE);
    // The layout and facts from before the hiding are used again, so the pick itself has to look
    // at the display state. Set 0's nearest point to (90, 9) is (60, 9), its point 2.
    ASSERT_TRUE(xrtk::gm_pick(l.m, 1, bx, by, XRT_PICK_FOCUS_XY, l.f1, &p));
    EXPECT_EQ(p.set, 0);
    EXPECT_EQ(p.point, 2);
    XrtDataSetDisplay(d, 0, XRT_DISPLAY_HIDE);
    ASSERT_TRUE(xrtk::gm_pick(l.m, 1, bx, by, XRT_PICK_FOCUS_XY, l.f1, &p));
    // Finding nothing is still a successful pick, marked by -1 for set and point. False is kept
    // for arguments that make no sense, such as the focus 9 below.
    EXPECT_EQ(p.set, -1);
    EXPECT_EQ(p.point, -1);
    EXPECT_FALSE(xrtk::gm_pick(l.m, 1, bx, by, 9, l.f1, &p));
    XrtDataDestroy(d);
    // Empty data: nothing to pick.
    XrtData *e = XrtDataCreate(XRT_DATA_ARRAY, 0, 0);
    s.data = e;
    Laid le = lay(s);
    ASSERT_TRUE(xrtk::gm_pick(le.m, 1, bx, by, XRT_PICK_FOCUS_XY, le.f1, &p));
    EXPECT_EQ(p.set, -1);
    XrtDataDestroy(e);
}

TEST(GraphPick, AscendingSearchAgreesWithAFullScan)
{
    // The outward search of ascending sets against the same data shuffled
    // (a full scan).
    std::mt19937 rng(7);
    // 3000 points with x from 0 to about 99 lie several to a pixel column, so equal distances are
    // common. The fixed seed makes each run use the same points.
    std::vector<std::pair<float, float>> a, b;
    for (int i = 0; i < 3000; i++)
        a.push_back({i * 0.033f, (float)(rng() % 64 + 1)});
    b = a;
    std::shuffle(b.begin(), b.end(), rng);
    XrtData *da = points({a}), *db = points({b});
    GraphSettings s = bounded(0, 100, 0, 65);
    s.data = da;
    Laid la = lay(s);
    s.data = db;
    Laid lb = lay(s);
    // The ascending flag is what separates the two searches; without these checks the test could
    // compare one search with itself.
    ASSERT_TRUE(la.f1.ascending[0]);
    ASSERT_FALSE(lb.f1.ascending[0]);
    for (int k = 0; k < 200; k++) {
        // The probes reach 20 pixels past either side, so that the outward search also starts
        // beyond the first and the last point.
        int px = la.m.area_x - 20 + (int)(rng() % (la.m.area_w + 40)), py = la.m.area_y + (int)(rng() % la.m.area_h);
        xrtk::Pick pa, pb;
        xrtk::gm_pick(la.m, 1, px, py, XRT_PICK_FOCUS_XY, la.f1, &pa);
        xrtk::gm_pick(lb.m, 1, px, py, XRT_PICK_FOCUS_XY, lb.f1, &pb);
        // The indices cannot be compared, as the orders differ and ties may be settled
        // differently. Equal distances are required instead, both as reported and as worked out
        // again from the chosen points' pixels.
        ASSERT_EQ(pa.distance, pb.distance);
        int ax, ay, bx, by;
        xrtk::gm_unmap(la.m, 1, a[pa.point].first, a[pa.point].second, &ax, &ay);
        xrtk::gm_unmap(lb.m, 1, b[pb.point].first, b[pb.point].second, &bx, &by);
        EXPECT_EQ(std::hypot(ax - px, ay - py), std::hypot(bx - px, by - py));
    }
    XrtDataDestroy(da);
    XrtDataDestroy(db);
}

TEST(GraphPick, BarsGiveTheBarUnderThePixel)
{
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 1, 5);
    const float x[] = {0, 1, 2, 3, 4}, y[] = {3, 7, 0, 5, 1};
    XrtDataSetXValues(d, 0, 0, 5, x);
    XrtDataSetYValues(d, 0, 0, 5, y);
    GraphSettings s;
    s.data = d;
    s.type = XRT_TYPE_BAR;
    // With one set, a cluster width of 50 makes each bar half a unit wide, starting at its x: bar
    // 3 covers 3 to 3.5 and the gap runs on to 4.
    s.bar_cluster_width = 50;
    Laid l = lay(s);
    int px, py, px1, py0;
    // Inside bar 1 (x from 1 to 1.5, height 7).
    xrtk::gm_unmap(l.m, 1, 1.25, 3, &px, &py);
    xrtk::Pick p;
    ASSERT_TRUE(xrtk::gm_pick(l.m, 1, px, py, XRT_PICK_FOCUS_XY, l.f1, &p));
    EXPECT_EQ(p.point, 1);
    EXPECT_EQ(p.distance, 0);
    // Right of bar 3's edge, in the gap: the distance to its side.
    xrtk::gm_unmap(l.m, 1, 3.5, 2, &px1, &py0);
    xrtk::gm_unmap(l.m, 1, 3.6, 2, &px, &py);
    ASSERT_TRUE(xrtk::gm_pick(l.m, 1, px, py, XRT_PICK_FOCUS_X, l.f1, &p));
    EXPECT_EQ(p.point, 3);
    EXPECT_GT(p.distance, 0);
    // The bar's edge and the probe are rounded to pixels separately, so the distance may differ
    // from their difference by one.
    EXPECT_LE(std::abs(p.distance - (px - px1)), 1);
    XrtDataDestroy(d);
}

// The automatic bounds: nice numbers around the data; bars reach their
// right edge and zero; a zero range is widened.
TEST(GraphAxes, AutomaticBoundsOfScatterAndBarData)
{
    // Two sets with x from 3 to 97 and y from 1.2 to 8.7, which should widen to 0 to 100 and 1 to
    // 9.
    XrtData *scatter = points({{{3, 1.2f}, {97, 8.7f}}, {{40, 5}}});
    XrtData *bars = XrtDataCreate(XRT_DATA_ARRAY, 1, 10);
    for (int i = 0; i < 10; i++)
        XrtDataSetPoint(bars, 0, i, (float)i, (float)(i + 3));
    // Two equal points give a range of zero on both axes, which could not be mapped without
    // widening.
    XrtData *flat = points({{{5, 2}, {5, 2}}});
    struct Case {
        XrtData *d;
        int type;
        double x0, x1, y0, y1;
    } cases[] = {
        {scatter, XRT_TYPE_PLOT, 0, 100, 1, 9},
        {bars, XRT_TYPE_BAR, 0, 10, 0, 12},
        {flat, XRT_TYPE_PLOT, 4.7, 5.3, 1.9, 2.1},
    };
    for (const Case &c : cases) {
        GraphSettings s;
        s.data = c.d;
        s.type = c.type;
        Laid l = lay(s);
        EXPECT_NEAR(l.m.x.min, c.x0, 1e-9);
        EXPECT_NEAR(l.m.x.max, c.x1, 1e-9);
        EXPECT_NEAR(l.m.y.min, c.y0, 1e-9);
        EXPECT_NEAR(l.m.y.max, c.y1, 1e-9);
        EXPECT_LE(l.m.x.min, l.f1.extent.xmin);
        // Bars are checked against their right edge, not the last x: the last bar starts at 9, but
        // the axis has to reach 10.
        EXPECT_GE(l.m.x.max, c.type == XRT_TYPE_BAR ? l.f1.extent.bar_xmax : l.f1.extent.xmax);
    }
    // A hidden set does not widen the bounds; one bound given keeps it.
    XrtDataSetDisplay(scatter, 0, XRT_DISPLAY_HIDE);
    // Only the point (40, 5) is left visible. lay() takes the facts anew, so the hidden set's 3
    // and 97 no longer count, and the single x is widened to start at 38.
    GraphSettings s;
    s.data = scatter;
    s.y.max = 6;
    Laid l = lay(s);
    EXPECT_NEAR(l.m.x.min, 38, 1e-9);
    EXPECT_EQ(l.m.y.max, 6);
    EXPECT_LE(l.m.y.min, 5);
    // No data at all: the axes still lay out.
    GraphSettings none;
    Laid ln = lay(none);
    EXPECT_TRUE(ln.m.x.valid);
    EXPECT_LT(ln.m.x.min, ln.m.x.max);
    XrtDataDestroy(scatter);
    XrtDataDestroy(bars);
    XrtDataDestroy(flat);
}

// Collects the texts of the y axis from the items drawn over the data: those left of the plot and
// at most 8 pixels below it, which keeps the number at the lower end and drops the x numbers
// further down. They come in the model's order, from the minimum upwards.
std::vector<std::string> y_numbers(const GraphModel &m)
{
    std::vector<std::string> v;
    for (const xrtk::Item &it : m.over)
        if (it.kind == xrtk::Item::Text && it.xy[0] < m.area_x && it.xy[1] < m.area_y + m.area_h + 8)
            v.push_back(it.text);
    return v;
}

TEST(GraphAxes, TicksAndNumbersFollowUseDefaultAndPrecision)
{
    // With use_default set, num is ignored, as the second case shows: it has the same 2 as the
    // first but only its count is checked. A spacing far larger than the range, 1e30, leaves the
    // one number at the minimum.
    struct Case {
        float num;
        bool use_default;
        int precision;
        float y1;
        std::vector<std::string> want;   // empty: only count checked
        size_t max_count;
    } cases[] = {
        {2, false, 0, 10, {"0", "2", "4", "6", "8", "10"}, 0},
        {2, true, 0, 10, {}, 40},                               // automatic
        {XRT_FLOAT_DEFAULT, false, 0, 10, {}, 40},              // flag off, value unset: automatic
        {0.25f, false, 2, 1, {"0.00", "0.25", "0.50", "0.75", "1.00"}, 0},
        {XRT_FLOAT_DEFAULT, true, 0, 0.001f, {"0", "0"}, 0},    // never below 10^-precision
        {1e-30f, false, 0, 10, {}, 300},                        // one per pixel at most
        {1e30f, false, 0, 10, {"0"}, 0},
    };
    for (const Case &c : cases) {
        GraphSettings s = bounded(0, 100, 0, c.y1);
        s.y.num = c.num;
        s.y.num_use_default = c.use_default;
        s.y.precision = c.precision;
        Laid l = lay(s);
        std::vector<std::string> got = y_numbers(l.m);
        SCOPED_TRACE(c.num);
        if (!c.want.empty()) {
            // The 0.001 axis has one number at 0 (its spacing is 1) and the
            // y title slot none: both ends show "0" only when they are 0.
            if (c.y1 < 0.01f)
                EXPECT_EQ(got.size(), 1u);
            else
                EXPECT_EQ(got, c.want);
        } else {
            // An automatic spacing has to leave at least two numbers, or the scale could not be
            // read.
            EXPECT_GE(got.size(), 2u);
            EXPECT_LE(got.size(), c.max_count);
        }
    }
    // Ticks follow their own spacing; the grid lies at the numbers.
    GraphSettings s = bounded(0, 100, 0, 10);
    // Ticks every 1 from 0 to 10 make 11, numbers every 5 make 3. Each value counts only with its
    // default flag cleared.
    s.y.tick = 1, s.y.tick_use_default = false, s.y.num = 5, s.y.num_use_default = false;
    s.y_grid = true;
    s.y_grid_style.lpat = XRT_LPAT_SOLID, s.y_grid_style.width = 1, s.y_grid_style.color = "grey";
    Laid l = lay(s);
    int ticks = 0;
    for (const xrtk::Item &it : l.m.over)
        if (it.kind == xrtk::Item::Line && it.xy[2] == l.m.area_x && it.xy[0] == l.m.area_x - 4)
            ticks++;
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(y_numbers(l.m), (std::vector<std::string>{"0", "5", "10"}));
    // The items under the data are the grid lines alone, one each at 0, 5 and 10. Without a line
    // pattern there are none, even with y_grid on.
    EXPECT_EQ(l.m.under.size(), 3u);
    s.y_grid_style.lpat = XRT_LPAT_NONE;
    EXPECT_TRUE(lay(s).m.under.empty());
}

// Text widths of a proportional font: digits 6 pixels, the point 3, the
// minus sign 4.
int narrow_points(const void *, const std::string &t)
{
    int w = 0;
    for (char c : t)
        w += c == '.' ? 3 : c == '-' ? 4 : 6;
    return w;
}

// A drawn number: its text and its box, read from the Text items of the
// drawing (x: the row under the plot; y: right-aligned left of it), in
// the order drawn (ascending values).
struct Drawn {
    std::string text;
    int x0, y0, x1, y1;     // box: [x0, x1) x [y0, y1)
};

std::vector<Drawn> drawn_numbers(const GraphModel &m, char axis)
{
    const xrtk::FontMetrics &f = m.settings.font;
    int bottom = m.area_y + m.area_h - 1;
    std::vector<Drawn> out;
    for (const xrtk::Item &it : m.over) {
        if (it.kind != xrtk::Item::Text || it.rotation != 0)
            continue;
        int w = narrow_points(nullptr, it.text);
        bool x_number = it.xy[1] == bottom + 5 + f.ascent;
        bool y_number = it.xy[0] + w == m.area_x - 6;
        if ((axis == 'x' && x_number) || (axis == 'y' && y_number))
            out.push_back({it.text, it.xy[0], it.xy[1] - f.ascent, it.xy[0] + w, it.xy[1] + f.descent});
    }
    return out;
}

// Automatic numbering with the precision left to the spacing, on x and on
// y, over ranges from thousands to nanounits at a small and a large size:
// at least two numbers, all different, increasing, on the axis, printed
// with the fewest decimals that tell them apart, and at least 4 pixels
// between the boxes of their texts.
TEST(GraphAxes, AutomaticNumbersAreDistinctOnTheAxisAndApart)
{
    struct Range {
        float lo, hi;
    } ranges[] = {{0, 5000}, {2690.10f, 2690.13f}, {0, 0.23f}, {0, 1e-9f}, {-3, 7}};
    struct Size {
        int width, height;
    } sizes[] = {{300, 220}, {1000, 700}};
    for (const Range &r : ranges)
        for (const Size &z : sizes)
            for (char axis : {'x', 'y'}) {
                SCOPED_TRACE(testing::Message() << axis << " " << r.lo << " to " << r.hi << " at " << z.width << "x"
                                                << z.height);
                GraphSettings s = axis == 'x' ? bounded(r.lo, r.hi, 0, 1) : bounded(0, 1, r.lo, r.hi);
                s.width = z.width, s.height = z.height;
                s.font.text_width = narrow_points;
                Laid l = lay(s);
                const xrtk::Axis &a = axis == 'x' ? l.m.x : l.m.y;
                std::vector<Drawn> d = drawn_numbers(l.m, axis);
                ASSERT_GE(d.size(), 2u);
                double unit = (a.max - a.min) / ((axis == 'x' ? l.m.area_w : l.m.area_h) - 1);
                bool last_digit_used = false;
                for (size_t i = 0; i < d.size(); i++) {
                    SCOPED_TRACE(d[i].text);
                    double v = std::strtod(d[i].text.c_str(), nullptr);
                    EXPECT_GE(v, a.min - unit / 2);
                    EXPECT_LE(v, a.max + unit / 2);
                    size_t point = d[i].text.find('.');
                    if (point != std::string::npos && d[i].text.back() != '0')
                        last_digit_used = true;
                    if (i == 0)
                        continue;
                    EXPECT_GT(v, std::strtod(d[i - 1].text.c_str(), nullptr));
                    int gap = axis == 'x' ? d[i].x0 - d[i - 1].x1 : d[i - 1].y0 - d[i].y1;
                    EXPECT_GE(gap, 4) << "after " << d[i - 1].text;
                }
                if (d[0].text.find('.') != std::string::npos) {
                    EXPECT_TRUE(last_digit_used) << "a decimal too many";
                }
            }
}

// Nothing is numbered or ticked off the axis, also at a spacing far
// longer than the axis (the timeline's y2 numbers every 3.40282e38).
TEST(GraphAxes, NoTickOrNumberOffTheAxis)
{
    GraphSettings s = bounded(0, 100, 0.5f, 4.5f);
    s.y.precision = 0;
    s.y2.num = 3.40282e38f;
    s.y2.num_use_default = false;
    s.y2.precision = 0;
    s.y_axis_mult = 1;
    Laid l = lay(s);
    ASSERT_TRUE(l.m.y2_shown);
    int ax1 = l.m.area_x + l.m.area_w - 1;
    for (const xrtk::Item &it : l.m.over) {
        if (it.kind == xrtk::Item::Line && it.xy[0] == ax1 && it.xy[2] == ax1 + 4)
            ADD_FAILURE() << "a y2 tick at " << it.xy[1];
        if (it.kind == xrtk::Item::Text && it.xy[0] == ax1 + 6)
            ADD_FAILURE() << "a y2 number " << it.text;
        if (it.kind == xrtk::Item::Line && it.xy[1] == it.xy[3] && it.xy[0] == l.m.area_x - 4) {
            EXPECT_TRUE(it.xy[1] >= l.m.area_y && it.xy[1] < l.m.area_y + l.m.area_h) << "a y tick at " << it.xy[1];
        }
    }
    EXPECT_EQ(y_numbers(l.m), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(GraphLayout, GraphRectangleFollowsTheSizeUntilSet)
{
    GraphSettings s = bounded(0, 1, 0, 1);
    s.width = 500, s.height = 400;
    Laid a = lay(s);
    EXPECT_EQ(a.m.graph_rw, 500);
    s.graph_width = 300, s.graph_width_default = false;
    s.graph_height = 200, s.graph_height_default = false;
    // With all margins zero the plot area is the whole graph rectangle, so its size can be
    // compared with the 300 by 200 set above. Value and default flag are changed together.
    s.margin_left = s.margin_right = s.margin_top = s.margin_bottom = 0;
    s.margin_left_default = s.margin_right_default = s.margin_top_default = s.margin_bottom_default = false;
    Laid b = lay(s);
    EXPECT_EQ(b.m.area_w, 300);
    EXPECT_EQ(b.m.area_h, 200);
    EXPECT_EQ(b.m.area_x, 0);
}

// Every pixel a drawing of the model covers, per colour layer, by
// rasterising its rectangles and its segments' end points (segments are
// compared as lists).
struct Raster {
    // The three lists run parallel to the model's sets, one entry per drawn set, so that two
    // rasters can be compared set by set.
    std::vector<std::set<std::pair<int, int>>> fills;
    std::vector<std::multiset<std::vector<int>>> segs;
    std::vector<std::set<std::pair<int, int>>> line_px;
};

// Pixels of a thin polyline (Bresenham, both ends), which is what a
// zero-width X line covers for these axis-parallel and diagonal cases.
void thin_line(std::set<std::pair<int, int>> &out, int x0, int y0, int x1, int y1)
{
    // dy is kept negative, so e = dx + dy holds the error of both axes at once. From (0, 0) to (2,
    // 1), dx = 2, dy = -1 and e = 1: the first round steps x and y to (1, 1), the second only x to
    // (2, 1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, e = dx + dy;
    for (;;) {
        out.insert({x0, y0});
        if (x0 == x1 && y0 == y1)
            break;
        // Taken before either step, as both tests must use the error of the pixel just drawn; the
        // first step changes e.
        int e2 = 2 * e;
        if (e2 >= dy)
            e += dy, x0 += sx;
        if (e2 <= dx)
            e += dx, y0 += sy;
    }
}

// Turns the model's requests into what they cover. Rectangles are cut to the plot, so a reduction
// may drop or trim what lies outside it, and overlapping ones merge in the set of pixels.
Raster raster(const GraphModel &m)
{
    Raster r;
    for (const xrtk::SetDrawing &sd : m.sets) {
        std::set<std::pair<int, int>> f, lp;
        for (const xrtk::Rect16 &q : sd.rects)
            for (int y = q.y; y < q.y + q.h; y++)
                for (int x = q.x; x < q.x + q.w; x++)
                    if (x >= m.area_x && x < m.area_x + m.area_w && y >= m.area_y && y < m.area_y + m.area_h)
                        f.insert({x, y});
        std::multiset<std::vector<int>> sg;
        // A segment drawn twice covers nothing new, so repeats are dropped first; otherwise
        // leaving out duplicates would count as a difference.
        std::set<std::vector<int>> unique;
        for (const xrtk::Seg16 &g : sd.segs)
            unique.insert({g.x1, g.y1, g.x2, g.y2});
        for (const auto &v : unique)
            sg.insert(v);
        // A run is a flat list of x, y, x, y, joined from point to point. Separate runs are not
        // joined, and a run of one point adds no pixels.
        for (const std::vector<int> &run : sd.lines)
            for (size_t i = 2; i + 1 < run.size(); i += 2)
                thin_line(lp, run[i - 2], run[i - 1], run[i], run[i + 1]);
        r.fills.push_back(f);
        r.segs.push_back(sg);
        r.line_px.push_back(lp);
    }
    return r;
}

TEST(GraphDraw, ReductionsKeepThePixelsOfDrawingEveryPoint)
{
    // A timeline-like object: ascending x, y on rows, the five shapes, with
    // holes; and a thin line through dense points; zoomed in and out.
    const int nsets = 6, n = 6000;
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, nsets, 0);
    std::mt19937 rng(3);
    // x grows by 0 to 0.99 per point, about 0.495 on average, and so ends near 2970. y takes eight
    // whole values starting at s + 1, at most 13, and every 97th point is a hole.
    for (int s = 0; s < nsets; s++) {
        std::vector<float> x(n), y(n);
        float t = 0;
        for (int i = 0; i < n; i++) {
            t += (float)(rng() % 100) * 0.01f;
            x[i] = t;
            y[i] = i % 97 == 0 ? XRT_HUGE_VAL : (float)(1 + s + (int)(rng() % 8));
        }
        XrtDataSetXValues(d, s, 0, n, x.data());
        XrtDataSetYValues(d, s, 0, n, y.data());
    }
    std::vector<xrtk::Style> styles;
    const int shapes[] = {XRT_POINT_DOT, XRT_POINT_BOX, XRT_POINT_TRI, XRT_POINT_DIAMOND, XRT_POINT_STAR,
                          XRT_POINT_CIRCLE};
    for (int s = 0; s < nsets; s++) {
        xrtk::Style st;
        st.point = shapes[s];
        st.psize = 7;
        st.pcolor = "red";
        if (s == 5)
            st.lpat = XRT_LPAT_SOLID, st.width = 1, st.color = "blue";
        styles.push_back(st);
    }
    // The first range, about 294 to 2940, shows most of the points; the second, about 27 to 270,
    // shows some 490 of the 6000 in each set.
    for (float x1 : {n * 0.49f, n * 0.045f}) {
        GraphSettings s = bounded(x1 / 10, x1, 0, 16);
        s.width = 500, s.height = 300;
        s.data = d;
        s.styles = styles;
        Laid all = lay(s, true, false), red = lay(s, true, true);
        ASSERT_EQ(all.m.sets.size(), red.m.sets.size());
        Raster ra = raster(all.m), rr = raster(red.m);
        for (int k = 0; k < nsets; k++) {
            SCOPED_TRACE(k);
            EXPECT_EQ(ra.fills[k], rr.fills[k]);
            EXPECT_EQ(ra.segs[k], rr.segs[k]);
            if (k == 5) {
                EXPECT_FALSE(rr.line_px[k].empty());
                // Only the pixels inside the plot count (the drawing is
                // clipped to it).
                auto inside = [&](const std::set<std::pair<int, int>> &p) {
                    // Testing the columns is enough: this set's y runs from 6 to 13 within bounds
                    // of 0 to 16, so its lines do not leave the plot at the top or bottom.
                    std::set<std::pair<int, int>> o;
                    for (auto q : p)
                        if (q.first >= all.m.area_x && q.first < all.m.area_x + all.m.area_w)
                            o.insert(q);
                    return o;
                };
                EXPECT_EQ(inside(ra.line_px[k]), inside(rr.line_px[k]));
            }
        }
        // Fewer requests and fewer points looked at.
        EXPECT_LT(red.m.stats.rects, all.m.stats.rects);
        // This limit and the next depend on the plot's width and not on the number of points,
        // which is what the reduction is for.
        EXPECT_LE(red.m.stats.markers, (size_t)nsets * red.m.area_w * 10);
        EXPECT_LT(red.m.stats.line_points, (size_t)8 * red.m.area_w + 16);
        // Only the zoomed-in range leaves most points out of view. About 490 of 6000 is some 8
        // percent, under the tenth allowed here; the wide range would have to look at far more.
        if (x1 < 1000) {
            EXPECT_LT(red.m.stats.visited, all.m.stats.visited / 10);
        }
    }
    XrtDataDestroy(d);
}

TEST(GraphDraw, BarsAreFilledWhateverTheirFillPattern)
{
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 1, 4);
    for (int i = 0; i < 4; i++)
        XrtDataSetPoint(d, 0, i, (float)i, (float)(i + 1));
    GraphSettings s;
    s.data = d;
    s.type = XRT_TYPE_BAR;
    // At 100 each bar fills its whole unit, so neighbours have to meet exactly, with no gap or
    // overlap from rounding.
    s.bar_cluster_width = 100;
    xrtk::Style st;
    st.lpat = XRT_LPAT_NONE, st.fpat = XRT_FPAT_NONE, st.color = "green";
    s.styles = {st};
    Laid l = lay(s, true);
    ASSERT_EQ(l.m.sets.size(), 1u);
    const auto &bars = l.m.sets[0].bars;
    ASSERT_EQ(bars.size(), 4u);
    int px0, py;
    xrtk::gm_unmap(l.m, 1, 0, 0, &px0, &py);
    EXPECT_EQ(bars[0].x, px0);   // the bar's left edge at its x
    EXPECT_EQ(bars[0].x + bars[0].w, bars[1].x);
    EXPECT_GT(bars[3].h, bars[0].h);
    XrtDataDestroy(d);
}

TEST(GraphDraw, FrontDataObjectLastHiddenSetsLeftOutData2OnY2)
{
    XrtData *d1 = points({{{10, 1}}, {{20, 2}}}), *d2 = points({{{30, 150}}});
    XrtDataSetDisplay(d1, 1, XRT_DISPLAY_HIDE);
    // Of the three sets one is hidden, so two drawings remain whichever object is in front. The
    // later entry is drawn over the earlier one, so the front object has to be last.
    for (int front : {XRT_DATASET1, XRT_DATASET2}) {
        GraphSettings s = bounded(0, 100, 0, 10);
        s.y2.min = 100, s.y2.max = 200;
        s.data = d1, s.data2 = d2, s.front_dataset = front;
        Laid l = lay(s, true);
        ASSERT_EQ(l.m.sets.size(), 2u);
        EXPECT_EQ(l.m.sets.back().dataset, front);
        // Data object 2 has a single set, so it is the last entry when in front and the first
        // otherwise.
        const xrtk::SetDrawing &two = l.m.sets[front == XRT_DATASET2 ? 1 : 0];
        // Marks are a flat list of x, y pixels: two entries are one point.
        ASSERT_EQ(two.marks.size(), 2u);
        int px, py;
        xrtk::gm_unmap(l.m, 1, 30, 5, &px, &py);   // y2 150 is y 5
        EXPECT_EQ(two.marks[0], px);
        EXPECT_EQ(two.marks[1], py);
        EXPECT_TRUE(l.m.y2_shown);
    }
    XrtDataDestroy(d1);
    XrtDataDestroy(d2);
}

} // namespace
