// graph_model.h: the graph's drawing model, plain C++ without Xt.
//
// The widget copies what the model needs from its resources into a
// GraphSpec, and the model turns it into a layout (the graph area and the
// effective axes), the pixel mapping both ways, picking, and a display list
// of device-independent items that the X back end (graph.cpp) and the
// PostScript back end (graph_ps.cpp) both draw. Nothing here touches X.
#ifndef XRTKIT_GRAPH_MODEL_H
#define XRTKIT_GRAPH_MODEL_H

#include <Xrt/Xrt.h>

#include <string>
#include <vector>

namespace xrtk {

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
    int precision = 0;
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
struct GraphSpec {
    int width = 0, height = 0;                  // the widget's size
    int border = 0, border_width = 2;           // outer border
    int graph_border = 0, graph_border_width = 2;
    // Graph area: position and size, each with its use-default flag.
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

// An axis as laid out: the bounds in use and the pixels they span.
struct Axis {
    double min = 0, max = 1;
    double tick = 0, num = 0;       // spacings in use (0 = none)
    int precision = 0;
    int pix_lo = 0, pix_hi = 1;     // pixel of min and of max
    bool valid = false;
};

// Display list items, in drawing order. Coordinates are pixels in the
// widget, y downwards. Colours are names ("" = the widget's foreground,
// "background" = its background).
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

struct GraphModel {
    GraphSpec spec;
    int area_x = 0, area_y = 0, area_w = 1, area_h = 1;   // the graph area
    Axis x, y, y2;
    std::vector<Item> display;
};

// Lays the graph out from spec and builds the display list.
void gm_update(GraphModel &m, const GraphSpec &spec);

// Pixel <-> data on the axes of a data object (1: x,y; 2: x,y2).
bool gm_map(const GraphModel &m, int dataset, int px, int py, double *x, double *y, bool *inside);
bool gm_unmap(const GraphModel &m, int dataset, double x, double y, int *px, int *py);

// The nearest shown point of a data object to a pixel along a focus
// (XRT_PICK_FOCUS_*). set and point are -1 when there is none.
struct Pick {
    int set = -1, point = -1, distance = 0;
};
bool gm_pick(const GraphModel &m, int dataset, int px, int py, int focus, Pick *out);

// A style for data set i of a data object: the given one, or the kit's
// default sequence.
Style gm_style_for(const GraphModel &m, int dataset, int set);

} // namespace xrtk

#endif
