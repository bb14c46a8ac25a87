// graph_internal.h: what the graph's units share: the widget's model
// holder with its caches and counters, and the refreshes that bring the
// model up to date from the resources.
#ifndef XRTKIT_GRAPH_INTERNAL_H
#define XRTKIT_GRAPH_INTERNAL_H

#include "graph_model.h"
#include "kit.h"

#include <Xrt/GraphP.h>

struct XrtGraphModel {
    xrtk::GraphModel gm;
    xrtk::ColorTable colors;
    // Facts of xrtData and xrtData2 (extent, ascending x), found once per
    // setting of the data resource, the first time the data is read.
    xrtk::DataFacts facts1, facts2;
    bool facts_dirty = true;    // a data resource was set since
    bool layout_dirty = true;   // a resource or the size changed since the layout
    bool data_dirty = true;     // the data layer (back pixmap) must be rendered
    bool reduce = true;         // false: draw every point (for comparisons)
    // Counters, for tests and the benchmark.
    unsigned renders = 0;        // data-layer renders
    unsigned copies = 0;         // data layer copied to the window with markers
    double last_render_ms = 0, last_draw_ms = 0;
    // Axes of the last drawing, for the transform callback.
    double last_x[2] = {0, 0}, last_y[2] = {0, 0};
};

namespace xrtk {

// Lays the model out from the resources when they changed (reads no data).
void graph_layout(Widget w);

// Also brings the data facts up to date (reads the data): for picking and
// printing.
void graph_refresh(Widget w);

// The font metrics of a font for the layout.
FontMetrics graph_metrics(XFontStruct *font);

// The widget's counters and the drawing statistics of its last render.
struct GraphStats {
    unsigned renders = 0, copies = 0;
    DrawStats draw;
    double render_ms = 0;   // the whole data-layer render (reduction included)
    double draw_ms = 0;     // the X requests of the data (after the reduction)
};
GraphStats graph_stats(Widget w);
// The model as last laid out (after a drawing: what the window shows),
// for tests; null when w is not a graph.
const GraphModel *graph_model_of(Widget w);
// Draw every point (reduce false) or with the reductions (the default);
// the next Expose renders again.
void graph_set_reduce(Widget w, bool reduce);

} // namespace xrtk

#endif
