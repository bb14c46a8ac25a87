// graph_model.h: the graph's drawing model, plain C++ without Xt.
//
// The widget copies what the model needs from its resources into a
// GraphSettings. The model turns it into a layout (the graph and plot
// rectangles and the axes in use: gm_layout), the pixel mapping both ways,
// picking, and display lists that the X back end (graph.cpp) and the
// PostScript back end (graph_ps.cpp) both draw:
//
//  - `under` and `over`: the frame drawn below and above the data (borders,
//    grids; axes, ticks, numbers, titles), built by gm_layout;
//  - `sets`: the drawing of each shown data set in drawing order, built by
//    gm_draw_data, the only call besides gm_facts and gm_pick that reads
//    the data;
//  - `markers`: the marker lines, drawn over a copy of the rest.
//
// Drawing cost is bounded by the plot's pixels: only points inside the
// visible x range are visited (a binary search when a set's x values
// ascend), each set keeps one marker per pixel position, marker shapes
// become pixel spans merged along each row, and polylines with several
// points in one pixel column keep the first, lowest, highest and last of
// them. Every reduction keeps the picture pixel-identical to drawing each
// point; DrawOptions::reduce = false draws every point (for comparison).
#ifndef XRTKIT_GRAPH_MODEL_H
#define XRTKIT_GRAPH_MODEL_H

#include <Xrt/Xrt.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xrtk {

// Direct access to a data object's values (data.cpp): the x values of a
// set (set 0's for an array object) and its y values, both of
// XrtDataNPoints(d, set) floats; null for a bad set or no points.
const float *data_x(const XrtData *d, int set);
const float *data_y(const XrtData *d, int set);

// Text measurement the layout needs; the back end supplies it.
struct FontMetrics {
    int ascent = 10;
    int descent = 3;
    int char_width = 6;    // average, for estimates
    // Width of a text in pixels; null falls back to char_width per char.
    int (*text_width)(const void *ctx, const std::string &text) = nullptr;
    const void *ctx = nullptr;
};

// One axis as resources give it: bounds (XRT_FLOAT_DEFAULT when unset),
// tick and numbering spacing with their use-default flags, precision.
struct AxisSpec {
    float min = XRT_FLOAT_DEFAULT;
    float max = XRT_FLOAT_DEFAULT;
    float tick = XRT_FLOAT_DEFAULT;
    float num = XRT_FLOAT_DEFAULT;
    bool tick_use_default = true;
    bool num_use_default = true;
    float grid = XRT_FLOAT_DEFAULT;     // grid spacing; unset = no grid
    int precision = -1;                 // digits after the point; -1: from the spacing (the
                                        // fewest that tell adjacent numbers apart)
    std::string title;
    int title_rotation = 0;             // XRT_ROTATE_*
    int origin_placement = 0;           // XRT_ORIGIN_*
};

// A copy of one data style with its names resolved to strings.
struct Style {
    int lpat = 0, fpat = 0, width = 0, point = 0, psize = 0;
    std::string color, pcolor;
};

// Everything the model reads from the widget.
struct GraphSettings {
    int width = 0, height = 0;                  // the widget's size
    int border = 0, border_width = 2;           // outer border
    int graph_border = 0, graph_border_width = 2;
    // Graph rectangle: position and size, each with its use-default flag.
    int graph_x = 0, graph_y = 0, graph_width = 0, graph_height = 0;
    bool graph_x_default = true, graph_y_default = true;
    bool graph_width_default = true, graph_height_default = true;
    int margin_top = 0, margin_bottom = 0, margin_left = 0, margin_right = 0;
    bool margin_top_default = true, margin_bottom_default = true;
    bool margin_left_default = true, margin_right_default = true;
    int header_x = 0, header_y = 0;
    bool header_x_default = true, header_y_default = true;
    int footer_x = 0, footer_y = 0;
    bool footer_x_default = true, footer_y_default = true;
    int footer_border = 0, footer_border_width = 2;
    bool axis_bounding_box = false;
    AxisSpec x, y, y2;
    float y_axis_mult = XRT_FLOAT_DEFAULT;      // y2 = y * mult + const
    float y_axis_const = XRT_FLOAT_DEFAULT;
    const XrtData *data = nullptr, *data2 = nullptr;
    std::vector<Style> styles, styles2;
    int type = 0, type2 = 0;                    // XRT_TYPE_*
    int front_dataset = 0;
    int bar_cluster_width = 80;
    bool y_grid = false;                        // a y grid style was given
    Style y_grid_style;
    int x_marker_method = 0;
    bool x_marker_show = false, y_marker_show = false;
    float x_marker = XRT_FLOAT_DEFAULT, y_marker = XRT_FLOAT_DEFAULT;
    bool have_marker_style = false;
    Style marker_style;
    FontMetrics font;
};

// What one pass over a data object finds: the extent of its shown points
// and whether each set's x values ascend (then the drawing searches the
// visible range). Found when the data is set and kept until it is set
// again, so that laying out never reads the data.
struct Extent {
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    double bar_xmax = -1e300;   // right edge of the last bar of any set
    bool any() const { return xmin <= xmax; }
};
struct DataFacts {
    bool valid = false;
    Extent extent;
    std::vector<char> ascending;   // per set
};
void gm_facts(const XrtData *d, DataFacts *out);

// An axis as laid out: the bounds in use and the pixels they span.
struct Axis {
    double min = 0, max = 1;
    double tick = 0, num = 0;       // spacings in use (0 = none)
    int precision = 0;              // digits after the point of the numbers
    int pix_lo = 0, pix_hi = 1;     // pixel of min and of max
    double k = 1;                   // pixels per unit
    bool valid = false;
};

// Data to pixel on an axis, rounded to the nearest pixel (values far off
// the axis are held to a million pixels); pixel to data, linear beyond
// the plot.
inline int axis_px(const Axis &a, double v)
{
    double p = a.pix_lo + (v - a.min) * a.k;
    if (!(p > -1.0e6))
        p = -1.0e6;
    if (p > 1.0e6)
        p = 1.0e6;
    return (int)(p < 0 ? p - 0.5 : p + 0.5);
}
double axis_value(const Axis &a, int p);

// Display list items. Coordinates are pixels in the widget, y downwards.
// Colours are names ("" = the widget's foreground, "background" = its
// background).
struct Item {
    enum Kind { Line, Polyline, Rect, FillRect, Polygon, Text, Point, Bevel };
    Kind kind = Line;
    std::vector<int> xy;            // Line: x0 y0 x1 y1; Poly*: pairs; Rect: x y w h
    std::string color;
    int width = 0;                  // line width
    int lpat = 0;                   // XRT_LPAT_*
    int fpat = 0;                   // XRT_FPAT_*
    int point = 0, psize = 0;       // Point: shape and size at xy[0], xy[1]
    std::string text;               // Text: at xy[0], xy[1] (baseline start)
    int rotation = 0;               // Text: XRT_ROTATE_*
    int bevel = 0;                  // Bevel: XRT_BORDER_* of a Rect, width in `width`
};

// A filled rectangle and a segment, laid out as Xlib's XRectangle and
// XSegment so that batches go to the server as they are.
struct Rect16 {
    int16_t x, y;
    uint16_t w, h;
};
struct Seg16 {
    int16_t x1, y1, x2, y2;
};

// A marker shape of a size as pixel parts around its centre: filled spans
// (row dy, columns x0..x1) and zero-width segments.
struct Span {
    int dy, x0, x1;
};
struct Shape {
    std::vector<Span> spans;
    std::vector<Seg16> segs;
};
Shape marker_shape(int point, int psize);

// The drawing of one data set.
struct SetDrawing {
    int dataset = 1, set = 0;
    Style style;
    std::vector<std::vector<int>> lines;   // polyline runs: x y pairs
    std::vector<int> marks;                // marker centres: x y pairs
    std::vector<Rect16> rects;             // marker spans (point colour)
    std::vector<Rect16> bars;              // bars (line colour)
    std::vector<Seg16> segs;               // marker segments
    size_t rects_per_mark = 0, segs_per_mark = 0;   // unreduced: parts of each mark
    bool reduced = true;
    size_t visited = 0;                    // points looked at
};

struct DrawOptions {
    bool reduce = true;     // false: every point, one request per marker
    int threads = 0;        // 0: the machine's cores, at most 8
};

struct DrawStats {
    size_t visited = 0, markers = 0, rects = 0, segs = 0, line_points = 0;
    double reduce_ms = 0;
};

// One number of an axis as laid out: its value, its text and the box the
// text covers (left, top, width, height in widget pixels).
struct AxisNumber {
    double value = 0;
    std::string text;
    int x = 0, y = 0, w = 0, h = 0;
};

struct GraphModel {
    GraphSettings settings;
    // The graph rectangle (inside the border) and the plot rectangle.
    int graph_rx = 0, graph_ry = 0, graph_rw = 1, graph_rh = 1;
    int area_x = 0, area_y = 0, area_w = 1, area_h = 1;
    Axis x, y, y2;
    bool y2_shown = false;
    // The numbers drawn on each axis (also Text items of `over`), in
    // ascending value.
    std::vector<AxisNumber> x_numbers, y_numbers, y2_numbers;
    std::vector<Item> under, over, markers;
    std::vector<SetDrawing> sets;
    DrawStats stats;
};

// Lays the graph out from settings: rectangles, axes (automatic bounds from
// the facts), the frame and the markers. Reads no data.
void gm_layout(GraphModel &m, const GraphSettings &settings, const DataFacts &f1, const DataFacts &f2);

// Builds the drawing of the data sets (the front data object last).
void gm_draw_data(GraphModel &m, const DataFacts &f1, const DataFacts &f2, const DrawOptions &o);

// gm_facts, gm_layout and gm_draw_data in one, for callers without caches.
void gm_update(GraphModel &m, const GraphSettings &settings);

// Pixel <-> data on the axes of a data object (1: x,y; 2: x,y2).
bool gm_map(const GraphModel &m, int dataset, int px, int py, double *x, double *y, bool *inside);
bool gm_unmap(const GraphModel &m, int dataset, double x, double y, int *px, int *py);

// The nearest shown point of a data object to a pixel along a focus
// (XRT_PICK_FOCUS_*): set and point are -1 when there is none. On bars,
// the bar under the pixel (distance 0) or the nearest bar.
struct Pick {
    int set = -1, point = -1, distance = 0;
};
bool gm_pick(const GraphModel &m, int dataset, int px, int py, int focus, const DataFacts &facts, Pick *out);

// A style for data set i of a data object: the given one, or the kit's
// default sequence.
Style gm_style_for(const GraphModel &m, int dataset, int set);

// The text of an axis number: fixed point with `precision` digits after
// the point (at most k_max_precision), never "-0".
constexpr int k_max_precision = 15;
std::string gm_number_text(double v, int precision);

} // namespace xrtk

#endif
