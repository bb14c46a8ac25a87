/*
 * GraphP.h: class and instance records of the graph widget, for subclasses
 * and for the kit's own units.
 *
 * The drawing model (axes, layout, the pixel mapping, picking, the display
 * list that both the X and the PostScript back ends draw) is plain C++ in
 * the kit's source folder (graph_model.h); the instance keeps it behind
 * `model`.
 */
#ifndef XRT_GRAPHP_H
#define XRT_GRAPHP_H

#include <Xrt/Graph.h>
#include <Xm/PrimitiveP.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    XtPointer extension;
} XrtGraphClassPart;

typedef struct _XrtGraphClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    XrtGraphClassPart graph_class;
} XrtGraphClassRec;

extern XrtGraphClassRec xrtGraphClassRec;

/* One axis's resources as the widget stores them. */
typedef struct {
    float min, max;          /* xrt?AxisMin / Max */
} XrtAxisBounds;

typedef struct {
    /* Resources, in the order of Graph.h's table. */
    Boolean axis_bounding_box;
    XmFontList axis_font;
    int bar_cluster_width;
    int border;
    int border_width;
    XrtData *data;
    XrtData *data2;
    XrtDataStyle **data_styles;     /* the widget's copies */
    XrtDataStyle **data_styles2;
    Boolean double_buffer;
    int footer_border;
    int footer_border_width;
    int footer_x, footer_y;
    Boolean footer_x_use_default, footer_y_use_default;
    int front_dataset;
    int graph_border;
    int graph_border_width;
    int graph_x, graph_y;
    Boolean graph_x_use_default, graph_y_use_default;
    int graph_width, graph_height;
    Boolean graph_width_use_default, graph_height_use_default;
    int margin_top, margin_bottom, margin_left, margin_right;
    Boolean margin_top_use_default, margin_bottom_use_default;
    Boolean margin_left_use_default, margin_right_use_default;
    int header_x, header_y;
    Boolean header_x_use_default, header_y_use_default;
    XrtDataStyle *marker_style;     /* the widget's copy */
    int type, type2;
    XrtAxisBounds x_axis, y_axis, y2_axis;
    float x_grid;
    float x_marker, y_marker;
    int x_marker_method;
    Boolean x_marker_show, y_marker_show;
    String x_title, y_title, y2_title;   /* the widget's copies */
    float y_tick, y_num;
    Boolean y_tick_use_default, y_num_use_default;
    float y2_tick, y2_num;
    Boolean y2_tick_use_default, y2_num_use_default;
    int y_precision, y2_precision;
    Boolean y_precision_use_default, y2_precision_use_default;
    float y_axis_mult, y_axis_const;
    XrtDataStyle *y_grid_style;     /* the widget's copy */
    int y_origin_placement;
    int y_title_rotation;
    XtCallbackList modify_callback;
    XtCallbackList resize_callback;
    XtCallbackList transform_callback;

    /* Private state. */
    struct XrtGraphModel *model;    /* layout, mapping, pick, display list */
    XFontStruct *font;              /* the font drawn with (from axis_font or
                                       the kit's default) */
    Boolean own_font;               /* font was loaded by the widget */
    GC gc;                          /* drawing GC, changed per item */
    Pixmap buffer;                  /* double buffer, or None */
    int buffer_width, buffer_height;
    Boolean band_active;            /* a rubber band is under way */
    int band_x0, band_y0, band_x1, band_y1;
    GC band_gc;                     /* XOR GC of the band */
    Boolean redraw_pending;         /* an Expose was requested, not yet seen */
} XrtGraphPart;

typedef struct _XrtGraphRec {
    CorePart core;
    XmPrimitivePart primitive;
    XrtGraphPart graph;
} XrtGraphRec;

#ifdef __cplusplus
}
#endif

#endif
