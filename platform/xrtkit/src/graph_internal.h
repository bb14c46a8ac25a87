// graph_internal.h: what the graph's units share: the widget's model
// holder and the refresh that lays the model out from the resources.
#ifndef XRTKIT_GRAPH_INTERNAL_H
#define XRTKIT_GRAPH_INTERNAL_H

#include "graph_model.h"
#include "kit.h"

#include <Xrt/GraphP.h>

struct XrtGraphModel {
    xrtk::GraphModel gm;
    xrtk::ColorTable colors;
    bool laid_out = false;
    // Axes of the last drawing, for the transform callback.
    double last_x[2] = {0, 0}, last_y[2] = {0, 0};
};

namespace xrtk {

// Copies the widget's resources into its model and lays it out.
void graph_refresh(Widget w);

// The font metrics of a font for the layout.
FontMetrics graph_metrics(XFontStruct *font);

} // namespace xrtk

#endif
