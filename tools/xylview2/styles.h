// styles.h: the data styles of the timeline, the panner and the plot graph:
// one style per probe, running through five point shapes with the colour
// advancing by one, each group of five starting one colour further on.
#ifndef XYLVIEW_STYLES_H
#define XYLVIEW_STYLES_H

#include <Xrt/Xrt.h>

extern const char *const viewer_colors[7];
extern const int viewer_points[5];

// The point shape and the colour of probe i's style.
int styles_point_of(int i);
const char *styles_color_of(int i);

// A new null-terminated array of nsets styles (nsets >= nprobes): set i
// takes the style of probe i mod nprobes, with point size psize. Free it
// with XrtDataStylesFree.
XrtDataStyle **styles_make(int nprobes, int nsets, int psize);

// Builds G_graph_styles, G_panner_styles and G_plot_styles for the loaded
// trace (the sets of G_data), releasing the previous ones.
void styles_create_viewer_datastyles();
// Releases the three arrays (the graphs hold copies).
void styles_free_viewer_datastyles();

#endif
