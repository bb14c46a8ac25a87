// graph_model.cpp: layout, axes, the pixel mapping, picking and the display
// list of a graph (see graph_model.h).
#include "graph_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace xrtk {
namespace {

bool is_set(float f)
{
    return !XrtFloatIsDefault(f);
}

// Measures through the font's callback when it has one, handing it ctx. Otherwise every character
// counts as char_width, so five characters at 7 pixels give 35.
int text_width(const FontMetrics &f, const std::string &s)
{
    return f.text_width ? f.text_width(f.ctx, s) : f.char_width * (int)s.size();
}

int line_height(const FontMetrics &f)
{
    return f.ascent + f.descent;
}

// Extent of the shown, finite values of a data object.
struct Extent {
    // The limits start inverted, so the first accepted point sets all four and an extent without
    // points stays recognisable. x and y are updated together, so any() needs to test only x.
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    bool any() const { return xmin <= xmax; }
};

Extent extent_of(const XrtData *d)
{
    Extent e;
    if (!d)
        return e;
    for (int s = 0; s < XrtDataNSets(d); s++) {
        if (XrtDataGetDisplay(d, s) == XRT_DISPLAY_HIDE)
            continue;
        for (int p = 0; p < XrtDataNPoints(d, s); p++) {
            float x = XrtDataGetX(d, s, p), y = XrtDataGetY(d, s, p);
            // A default y marks a hole in the data. Holes and infinite or NaN coordinates must
            // stay out, since one of them would spoil the scale for all the other points.
            if (XrtFloatIsDefault(y) || !std::isfinite(x) || !std::isfinite(y))
                continue;
            e.xmin = std::min(e.xmin, (double)x);
            e.xmax = std::max(e.xmax, (double)x);
            e.ymin = std::min(e.ymin, (double)y);
            e.ymax = std::max(e.ymax, (double)y);
        }
    }
    return e;
}

// A "nice" spacing of about `want` steps over the range.
double nice_step(double range, int want)
{
    // The negated test also turns away NaN, so the logarithm below gets a positive value.
    if (!(range > 0) || want < 1)
        return 1;
    double raw = range / want;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / mag;
    // The raw step is rounded to 1, 2, 5 or 10 times its power of ten. A range of 10 with 4 steps
    // wanted gives raw 2.5, mag 1 and f 2.5, hence a step of 2; the number of steps is therefore
    // only near the wanted one.
    double n = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    return n * mag;
}

// Each limit comes from the resource if set, else from the data, else from 0 and 1. The result has
// max above min, because to_px divides by the difference.
void bounds(Axis &a, float min, float max, double dmin, double dmax, bool have_data)
{
    a.min = is_set(min) ? min : (have_data ? dmin : 0.0);
    a.max = is_set(max) ? max : (have_data ? dmax : 1.0);
    // One given limit is enough to turn the padding off, so a limit the user set is kept exactly.
    // Data from 0 to 10 with no limits set gives an axis from -0.2 to 10.2.
    if (!is_set(min) && !is_set(max) && have_data && a.max > a.min) {
        // Data bounds get a little room so the extreme points show whole.
        double pad = (a.max - a.min) * 0.02;
        a.min -= pad;
        a.max += pad;
    }
    // Reached when all values are equal or a given minimum lies at or above the maximum. The axis
    // then becomes one unit wide around its minimum: a single value of 5 gives 4.5 to 5.5.
    if (!(a.max > a.min)) {
        double c = a.min;
        a.min = c - 0.5;
        a.max = c + 0.5;
    }
    a.valid = true;
}

std::string number_text(double v, int precision)
{
    char buf[64];
    // The clamp bounds the decimals, and snprintf cuts a very large value to the buffer instead of
    // overrunning it.
    snprintf(buf, sizeof buf, "%.*f", std::clamp(precision, 0, 12), v);
    return buf;
}

// The spacings of an axis: given ones unless the use-default flag is on.
void spacing(Axis &a, const AxisSpec &s, int pixels, int label_px)
{
    // label_px is the room one number needs, taken as at least 30 pixels. An axis of 400 pixels
    // with 20-pixel labels wants 400 / 30 = 13 steps; over a range of 10, nice_step turns that
    // into a spacing of 1.
    int want = std::max(2, pixels / std::max(label_px, 30));
    double automatic = nice_step(a.max - a.min, want);
    a.num = (!s.num_use_default && is_set(s.num) && s.num > 0) ? s.num : automatic;
    // Without a spacing of their own the ticks follow the numbers, so this must come after a.num
    // is chosen.
    a.tick = (!s.tick_use_default && is_set(s.tick) && s.tick > 0) ? s.tick : a.num;
    // Never more labels than pixels allow.
    if ((a.max - a.min) / a.num > pixels / 2.0)
        a.num = (a.max - a.min) / std::max(1.0, pixels / 2.0);
    // The same limit for ticks, one per two pixels: on 400 pixels a range of 1000 with a tick of 1
    // is widened to 1000 / 200 = 5.
    if ((a.max - a.min) / a.tick > pixels / 2.0)
        a.tick = (a.max - a.min) / std::max(1.0, pixels / 2.0);
    a.precision = s.precision;
}

// Linear mapping that sends a.min to pix_lo and a.max to pix_hi. On the y axes pix_lo is the
// bottom row and the larger number, so the same formula makes values grow upwards: with pix_lo
// 110, pix_hi 10 and an axis from 0 to 10, 2.5 lands on 85.
int to_px(const Axis &a, double v)
{
    double t = (v - a.min) / (a.max - a.min);
    double p = a.pix_lo + t * (a.pix_hi - a.pix_lo);
    // Values far off the axis are held to a million pixels either way, so the conversion to int
    // cannot overflow.
    p = std::clamp(p, -1.0e6, 1.0e6);
    return (int)std::lround(p);
}

// Inverse of to_px. Pixels beyond the ends are extrapolated, not clamped; an axis one pixel long
// has no slope and yields its minimum.
double from_px(const Axis &a, int p)
{
    if (a.pix_hi == a.pix_lo)
        return a.min;
    return a.min + (double)(p - a.pix_lo) / (a.pix_hi - a.pix_lo) * (a.max - a.min);
}

Item line(int x0, int y0, int x1, int y1, const std::string &color, int width = 1, int lpat = XRT_LPAT_SOLID)
{
    Item it;
    it.kind = Item::Line;
    it.xy = {x0, y0, x1, y1};
    it.color = color;
    it.width = width;
    it.lpat = lpat;
    return it;
}

Item text(int x, int y, const std::string &s, int rotation = 0)
{
    Item it;
    it.kind = Item::Text;
    it.xy = {x, y};
    it.text = s;
    it.rotation = rotation;
    return it;
}

Item bevel(int x, int y, int w, int h, int border, int width)
{
    Item it;
    it.kind = Item::Bevel;
    it.xy = {x, y, w, h};
    it.bevel = border;
    it.width = width;
    return it;
}

// Ticks at multiples of step within the axis.
template <class F> void each_step(const Axis &a, double step, F f)
{
    if (!(step > 0))
        return;
    // The small slack keeps a first multiple that rounding has pushed just under a.min: 0.1 + 0.2
    // over a step of 0.1 comes out slightly above 3 and would otherwise start at 4.
    double first = std::ceil(a.min / step - 1e-9) * step;
    // Each value is computed from first, so rounding errors do not add up along the axis. The
    // count limits the work when the step is tiny against the range.
    for (int i = 0; i < 1000; i++) {
        double v = first + i * step;
        if (v > a.max + step * 1e-9)
            break;
        // Values that are zero but for rounding are passed as plain 0.0, so the label does not
        // read "-0".
        f(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
}

// Appends one data object's items to the display list, set by set. It uses the pixel ends of the
// axes, so gm_update calls it after the layout is fixed.
void draw_data(GraphModel &m, int dataset, const XrtData *d, int type)
{
    if (!d)
        return;
    const Axis &ya = dataset == 2 ? m.y2 : m.y;
    int nsets = XrtDataNSets(d);
    for (int s = 0; s < nsets; s++) {
        if (XrtDataGetDisplay(d, s) == XRT_DISPLAY_HIDE)
            continue;
        Style st = gm_style_for(m, dataset, s);
        int n = XrtDataNPoints(d, s);
        if (type == XRT_TYPE_BAR) {
            // Bars from the axis origin (or the bottom) to each point; the
            // cluster width is a share of the distance between x values.
            double dx = n > 1 ? std::fabs(XrtDataGetX(d, s, 1) - XrtDataGetX(d, s, 0)) : (m.x.max - m.x.min) / 10;
            // The cluster's share of the distance between two x values is divided among all sets,
            // hidden ones included, so hiding a set does not move the others. With 40 pixels
            // between values, a cluster width of 80 and two sets, each bar is 40 * 0.8 / 2 = 16
            // pixels wide, and never less than 1.
            int bw = std::max(1, (int)(std::fabs(to_px(m.x, dx) - to_px(m.x, 0)) * m.spec.bar_cluster_width / 100.0 /
                                       std::max(1, nsets)));
            // Zero is pulled into the axis range: on an axis from 5 to 20 the bars stand on 5, and
            // on one from -20 to -5 they hang from -5.
            double base = std::clamp(0.0, ya.min, ya.max);
            for (int p = 0; p < n; p++) {
                float y = XrtDataGetY(d, s, p);
                if (XrtFloatIsDefault(y))
                    continue;
                int px = to_px(m.x, XrtDataGetX(d, s, p)) + s * bw;
                int py = to_px(ya, y), pb = to_px(ya, base);
                Item r;
                r.kind = Item::FillRect;
                // The smaller pixel is the top edge whichever side of the base the value lies on,
                // which keeps the height from going negative.
                r.xy = {px, std::min(py, pb), bw, std::abs(pb - py)};
                r.color = st.color;
                r.fpat = st.fpat ? st.fpat : XRT_FPAT_SOLID;
                m.display.push_back(r);
            }
            continue;
        }
        if (st.lpat != XRT_LPAT_NONE && st.lpat != 0 && st.width > 0 && n > 1) {
            Item pl;
            pl.kind = Item::Polyline;
            pl.color = st.color;
            pl.width = st.width;
            pl.lpat = st.lpat;
            for (int p = 0; p < n; p++) {
                float y = XrtDataGetY(d, s, p);
                // A hole ends the current run. A run needs two points, thus four numbers, to make
                // a line; y values 1, 2, hole, 4 give one line through the first two, and the 4
                // shows only as a point symbol. push_back copies the item, so clearing xy keeps
                // the colour and width for the next run.
                if (XrtFloatIsDefault(y)) {
                    if (pl.xy.size() >= 4)
                        m.display.push_back(pl);
                    pl.xy.clear();
                    continue;
                }
                pl.xy.push_back(to_px(m.x, XrtDataGetX(d, s, p)));
                pl.xy.push_back(to_px(ya, y));
            }
            if (pl.xy.size() >= 4)
                m.display.push_back(pl);
        }
        if (st.point != XRT_POINT_NONE && st.point != 0 && st.psize > 0) {
            for (int p = 0; p < n; p++) {
                float y = XrtDataGetY(d, s, p);
                if (XrtFloatIsDefault(y))
                    continue;
                int px = to_px(m.x, XrtDataGetX(d, s, p)), py = to_px(ya, y);
                // Symbols wholly outside the area are left out, with psize as the margin for those
                // that overlap its edge. The lines above keep their outside points, because a
                // segment leaving the area needs them for its direction.
                if (px < m.area_x - st.psize || px > m.area_x + m.area_w + st.psize ||
                    py < m.area_y - st.psize || py > m.area_y + m.area_h + st.psize)
                    continue;
                Item pt;
                pt.kind = Item::Point;
                pt.xy = {px, py};
                pt.color = st.pcolor;
                pt.point = st.point;
                pt.psize = st.psize;
                m.display.push_back(pt);
            }
        }
    }
}

} // namespace

// Returns the style given for the set, if the list reaches that far. Otherwise shapes repeat after
// 5 sets and colours after 8, so the pairs repeat after 40; set 9 gets "blue" and the fifth shape.
// Both data objects use the same sequence.
Style gm_style_for(const GraphModel &m, int dataset, int set)
{
    const std::vector<Style> &styles = dataset == 2 ? m.spec.styles2 : m.spec.styles;
    if (set >= 0 && set < (int)styles.size())
        return styles[set];
    // The kit's own sequence: solid lines with points, shapes and colours
    // cycling.
    static const char *colors[] = {"red", "blue", "green3", "orange", "purple", "brown", "magenta", "cyan4"};
    Style s;
    s.lpat = XRT_LPAT_SOLID;
    s.width = 1;
    s.point = XRT_POINT_DOT + set % 5;
    s.psize = 5;
    s.color = s.pcolor = colors[(set < 0 ? 0 : set) % 8];
    return s;
}

// Rebuilds the axes, the graph area and the display list from scratch. The order matters: axis
// limits give the label widths, these give the margins and area, and the area gives the pixel ends
// and spacings that drawing needs. The copied spec holds pointers to the data, which gm_pick reads
// later, so the data must live as long as the model is used.
void gm_update(GraphModel &m, const GraphSpec &spec)
{
    m.spec = spec;
    m.display.clear();
    const FontMetrics &f = spec.font;
    int lh = line_height(f);

    // Both data objects share the x axis, so their x extents are merged, while each y axis takes
    // the extent of its own data.
    Extent e1 = extent_of(spec.data), e2 = extent_of(spec.data2);
    Extent ex = e1;
    if (e2.any()) {
        ex.xmin = std::min(ex.xmin, e2.xmin);
        ex.xmax = std::max(ex.xmax, e2.xmax);
    }
    bounds(m.x, spec.x.min, spec.x.max, ex.xmin, ex.xmax, ex.any());
    bounds(m.y, spec.y.min, spec.y.max, e1.ymin, e1.ymax, e1.any());
    bool y2_shown = spec.data2 != nullptr || is_set(spec.y2.min) || is_set(spec.y2.max) ||
                    is_set(spec.y_axis_mult) || is_set(spec.y_axis_const);
    // The second y axis uses its own limits or data first. With neither, it is derived from the
    // first axis when a multiplier or constant is set, and otherwise copies it.
    if (is_set(spec.y2.min) || is_set(spec.y2.max) || e2.any() || !(is_set(spec.y_axis_mult) || is_set(spec.y_axis_const))) {
        if (!e2.any() && !is_set(spec.y2.min) && !is_set(spec.y2.max)) {
            m.y2.min = m.y.min;
            m.y2.max = m.y.max;
            m.y2.valid = true;
        } else {
            bounds(m.y2, spec.y2.min, spec.y2.max, e2.ymin, e2.ymax, e2.any());
        }
    } else {
        double mult = is_set(spec.y_axis_mult) ? spec.y_axis_mult : 1.0;
        double cst = is_set(spec.y_axis_const) ? spec.y_axis_const : 0.0;
        // A first axis from 0 to 10 with multiplier 2 and constant 5 gives 5 to 25. This needs the
        // final limits of m.y, padding included.
        m.y2.min = m.y.min * mult + cst;
        m.y2.max = m.y.max * mult + cst;
        if (m.y2.max < m.y2.min)
            std::swap(m.y2.min, m.y2.max);
        // A multiplier of 0 collapses the range, which would make to_px divide by zero.
        if (!(m.y2.max > m.y2.min))
            m.y2.max = m.y2.min + 1;
        m.y2.valid = true;
    }

    // The graph area: the widget less its border and the margins that hold
    // the numbers and titles (or the margins given).
    int bw = spec.border ? spec.border_width : 0;
    // Both ends are measured because the minimum can be the wider text, as with -100 against 50.
    // The tick spacing cannot be used here, as it depends on the area these widths determine.
    int ylabel = std::max(text_width(f, number_text(m.y.max, spec.y.precision)),
                          text_width(f, number_text(m.y.min, spec.y.precision)));
    int y2label = std::max(text_width(f, number_text(m.y2.max, spec.y2.precision)),
                           text_width(f, number_text(m.y2.min, spec.y2.precision)));
    // With numbers 30 pixels wide and a line height of 14, the margin is 30 + 8 = 38, or 56 with a
    // title. A given margin is used as it is, without room added for the title.
    int left = spec.margin_left_default ? ylabel + 8 + (spec.y.title.empty() ? 0 : lh + 4) : spec.margin_left;
    int right = spec.margin_right_default ? (y2_shown ? y2label + 8 : 10) + (spec.y2.title.empty() ? 0 : lh + 4)
                                          : spec.margin_right;
    int top = spec.margin_top_default ? lh / 2 + 6 : spec.margin_top;
    int bottom = spec.margin_bottom_default ? lh + 8 + (spec.x.title.empty() ? 0 : lh + 4) : spec.margin_bottom;
    m.area_x = spec.graph_x_default ? bw + left : spec.graph_x + left;
    m.area_y = spec.graph_y_default ? bw + top : spec.graph_y + top;
    int gw = spec.graph_width_default ? spec.width - 2 * bw : spec.graph_width;
    int gh = spec.graph_height_default ? spec.height - 2 * bw : spec.graph_height;
    // A widget 400 wide with a border of 2 and margins of 56 and 10 leaves 396 - 66 = 330. The
    // floor of 1 covers a widget smaller than its margins.
    m.area_w = std::max(1, gw - left - right);
    m.area_h = std::max(1, gh - top - bottom);

    m.x.pix_lo = m.area_x;
    m.x.pix_hi = m.area_x + m.area_w - 1;
    // The ends are the first and last pixels inside the area, hence the - 1, and the y axes run
    // from the bottom up.
    m.y.pix_lo = m.y2.pix_lo = m.area_y + m.area_h - 1;
    m.y.pix_hi = m.y2.pix_hi = m.area_y;
    spacing(m.x, spec.x, m.area_w, text_width(f, number_text(m.x.max, spec.x.precision)) + 12);
    spacing(m.y, spec.y, m.area_h, lh + 6);
    spacing(m.y2, spec.y2, m.area_h, lh + 6);

    // Borders.
    if (spec.border)
        m.display.push_back(bevel(0, 0, spec.width, spec.height, spec.border, spec.border_width));
    if (spec.graph_border)
        m.display.push_back(bevel(m.area_x - spec.graph_border_width, m.area_y - spec.graph_border_width,
                                  m.area_w + 2 * spec.graph_border_width, m.area_h + 2 * spec.graph_border_width,
                                  spec.graph_border, spec.graph_border_width));

    // Grids under the data.
    if (is_set(spec.x.grid) && spec.x.grid > 0)
        each_step(m.x, spec.x.grid, [&](double v) {
            int px = to_px(m.x, v);
            m.display.push_back(line(px, m.area_y, px, m.area_y + m.area_h - 1, "grey"));
        });
    // The y grid follows the tick spacing, so its lines meet the ticks, while the x grid has a
    // spacing of its own.
    if (spec.y_grid && spec.y_grid_style.width > 0 && spec.y_grid_style.lpat != XRT_LPAT_NONE)
        each_step(m.y, m.y.tick, [&](double v) {
            int py = to_px(m.y, v);
            m.display.push_back(line(m.area_x, py, m.area_x + m.area_w - 1, py, spec.y_grid_style.color,
                                     spec.y_grid_style.width, spec.y_grid_style.lpat ? spec.y_grid_style.lpat : XRT_LPAT_SOLID));
        });

    // Data, the front data object last.
    bool front2 = spec.front_dataset == XRT_DATASET2;
    if (front2) {
        draw_data(m, 1, spec.data, spec.type);
        draw_data(m, 2, spec.data2, spec.type2);
    } else {
        draw_data(m, 2, spec.data2, spec.type2);
        draw_data(m, 1, spec.data, spec.type);
    }

    // Markers.
    if (spec.x_marker_method == XRT_MARKER_METHOD_VALUE) {
        Style ms = spec.have_marker_style ? spec.marker_style : Style{XRT_LPAT_SOLID, 0, 1, 0, 0, "", ""};
        int w = std::max(1, ms.width);
        if (spec.x_marker_show && is_set(spec.x_marker)) {
            int px = to_px(m.x, spec.x_marker);
            m.display.push_back(line(px, m.area_y, px, m.area_y + m.area_h - 1, ms.color, w));
        }
        if (spec.y_marker_show && is_set(spec.y_marker)) {
            int py = to_px(m.y, spec.y_marker);
            m.display.push_back(line(m.area_x, py, m.area_x + m.area_w - 1, py, ms.color, w));
        }
    }

    // Axes, ticks and numbers.
    int ax0 = m.area_x, ax1 = m.area_x + m.area_w - 1, ay0 = m.area_y, ay1 = m.area_y + m.area_h - 1;
    if (spec.axis_bounding_box) {
        Item r;
        r.kind = Item::Rect;
        // The size is one less than the pixel count, so the far edges fall on ax1 and ay1, where
        // the axis lines run.
        r.xy = {ax0, ay0, ax1 - ax0, ay1 - ay0};
        r.width = 1;
        m.display.push_back(r);
    }
    m.display.push_back(line(ax0, ay1, ax1, ay1, ""));
    m.display.push_back(line(ax0, ay0, ax0, ay1, ""));
    each_step(m.x, m.x.tick, [&](double v) {
        int px = to_px(m.x, v);
        m.display.push_back(line(px, ay1, px, ay1 + 4, ""));
    });
    each_step(m.x, m.x.num, [&](double v) {
        int px = to_px(m.x, v);
        // The decimals follow the spacing and not the precision resource: a spacing of 0.02 gives
        // 2 decimals, and one of 1 or more gives none.
        std::string s = number_text(v, m.x.num >= 1 ? 0 : (int)std::ceil(-std::log10(m.x.num)));
        m.display.push_back(text(px - text_width(f, s) / 2, ay1 + 5 + f.ascent, s));
    });
    each_step(m.y, m.y.tick, [&](double v) {
        int py = to_px(m.y, v);
        m.display.push_back(line(ax0 - 4, py, ax0, py, ""));
    });
    each_step(m.y, m.y.num, [&](double v) {
        int py = to_px(m.y, v);
        std::string s = number_text(v, spec.y.precision);
        m.display.push_back(text(ax0 - 6 - text_width(f, s), py + f.ascent / 2, s));
    });
    if (y2_shown) {
        m.display.push_back(line(ax1, ay0, ax1, ay1, ""));
        each_step(m.y2, m.y2.tick, [&](double v) {
            int py = to_px(m.y2, v);
            m.display.push_back(line(ax1, py, ax1 + 4, py, ""));
        });
        each_step(m.y2, m.y2.num, [&](double v) {
            int py = to_px(m.y2, v);
            m.display.push_back(text(ax1 + 6, py + f.ascent / 2, number_text(v, spec.y2.precision)));
        });
    }

    // Titles.
    if (!spec.x.title.empty())
        m.display.push_back(text(m.area_x + (m.area_w - text_width(f, spec.x.title)) / 2,
                                 ay1 + 6 + lh + f.ascent + 2, spec.x.title));
    if (!spec.y.title.empty()) {
        int rot = spec.y.title_rotation;
        // The title goes left of the widest number, but stays 2 pixels clear of the border when a
        // given margin is too narrow for both.
        int tx = std::max(bw + 2, m.area_x - ylabel - 10 - lh);
        if (rot == XRT_ROTATE_90 || rot == XRT_ROTATE_270)
            m.display.push_back(text(tx, m.area_y + (m.area_h + text_width(f, spec.y.title)) / 2, spec.y.title, rot));
        else
            m.display.push_back(text(bw + 2, m.area_y - 2, spec.y.title));
    }
}

// Turns a window pixel into data values on the chosen data object's axes. It fails, leaving the
// outputs alone, before the first gm_update or for a dataset other than 1 or 2. Pixels outside the
// area still succeed, with inside set to false.
bool gm_map(const GraphModel &m, int dataset, int px, int py, double *x, double *y, bool *inside)
{
    if (!m.x.valid || (dataset != 1 && dataset != 2))
        return false;
    const Axis &ya = dataset == 2 ? m.y2 : m.y;
    *x = from_px(m.x, px);
    *y = from_px(ya, py);
    *inside = px >= m.area_x && px < m.area_x + m.area_w && py >= m.area_y && py < m.area_y + m.area_h;
    return true;
}

// The reverse of gm_map, under the same conditions. The result may lie outside the area, and the
// caller is not told.
bool gm_unmap(const GraphModel &m, int dataset, double x, double y, int *px, int *py)
{
    if (!m.x.valid || (dataset != 1 && dataset != 2))
        return false;
    const Axis &ya = dataset == 2 ? m.y2 : m.y;
    *px = to_px(m.x, x);
    *py = to_px(ya, y);
    return true;
}

// Finds the point nearest to a pixel by going through all shown points. False means bad arguments
// or no layout yet; true with *out still at its initial values means there was no point to pick.
bool gm_pick(const GraphModel &m, int dataset, int px, int py, int focus, Pick *out)
{
    if (!m.x.valid || (dataset != 1 && dataset != 2) || focus < XRT_PICK_FOCUS_X || focus > XRT_PICK_FOCUS_XY)
        return false;
    *out = Pick{};
    const XrtData *d = dataset == 2 ? m.spec.data2 : m.spec.data;
    if (!d)
        return true;
    const Axis &ya = dataset == 2 ? m.y2 : m.y;
    double best = HUGE_VAL;
    for (int s = 0; s < XrtDataNSets(d); s++) {
        if (XrtDataGetDisplay(d, s) == XRT_DISPLAY_HIDE)
            continue;
        for (int p = 0; p < XrtDataNPoints(d, s); p++) {
            float y = XrtDataGetY(d, s, p);
            if (XrtFloatIsDefault(y))
                continue;
            // Distances are in pixels, so the scales of the two axes do not weigh in. A point 3
            // across and 4 down is at 3 with focus on x, 4 on y and 5 on both.
            double dx = to_px(m.x, XrtDataGetX(d, s, p)) - px, dy = to_px(ya, y) - py;
            double dist = focus == XRT_PICK_FOCUS_X ? std::fabs(dx)
                          : focus == XRT_PICK_FOCUS_Y ? std::fabs(dy)
                                                      : std::sqrt(dx * dx + dy * dy);
            // The strict comparison keeps the earlier set and point on a tie. The exact distance
            // is compared, and only the reported one is rounded.
            if (dist < best) {
                best = dist;
                out->set = s;
                out->point = p;
                out->distance = (int)std::lround(dist);
            }
        }
    }
    return true;
}

} // namespace xrtk
