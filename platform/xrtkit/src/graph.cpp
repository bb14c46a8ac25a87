// graph.cpp: the graph widget class (xtXrtGraphWidgetClass): resources,
// the class methods, the rubber-band actions, the X back end that draws the
// model's display list, and the mapping and pick calls.
#include "graph_internal.h"

#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <Xm/DrawP.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// Implements the graph widget: it turns resources into model settings and draws the model's
// display lists with Xlib. Changes just set dirty flags on the shared model and ask for one
// Expose; Redisplay then renders the data layer into a pixmap if needed, copies it to the window
// and draws markers and the rubber band on top. graph_refresh reads data facts before graph_layout
// uses them, and gm_draw_data needs both. The mapping and pick calls bring the same model up to
// date before they query it, so they may run between redraws.
#define OFF(field) XtOffsetOf(XrtGraphRec, graph.field)
#define FLOAT_RES(name, cls, field) XRTK_FLOAT_RES(name, cls, XrtGraphRec, graph.field)
#define INT_RES(name, cls, field, def) \
    {(String)name, (String)cls, (String)XtRInt, sizeof(int), OFF(field), (String)XtRImmediate, (XtPointer)(def)}
#define ENUM_RES(name, cls, rep, field, def) \
    {(String)name, (String)cls, (String)rep, sizeof(int), OFF(field), (String)XtRImmediate, (XtPointer)(def)}
#define BOOL_RES(name, cls, field, def) \
    {(String)name, (String)cls, (String)XtRBoolean, sizeof(Boolean), OFF(field), (String)XtRImmediate, (XtPointer)(def)}
#define PTR_RES(name, cls, rep, type, field) \
    {(String)name, (String)cls, (String)rep, sizeof(type), OFF(field), (String)XtRImmediate, (XtPointer) nullptr}
#define CB_RES(name, field) \
    {(String)name, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList), OFF(field), (String)XtRCallback, (XtPointer) nullptr}

XtResource resources[] = {
    BOOL_RES(XmNxrtAxisBoundingBox, XmCXrtAxisBoundingBox, axis_bounding_box, False),
    PTR_RES(XmNxrtAxisFont, XmCXrtAxisFont, XmRFontList, XmFontList, axis_font),
    INT_RES(XmNxrtBarClusterWidth, XmCXrtBarClusterWidth, bar_cluster_width, 80),
    ENUM_RES(XmNxrtBorder, XmCXrtBorder, XmRXrtBorder, border, XRT_BORDER_NONE),
    INT_RES(XmNxrtBorderWidth, XmCXrtBorderWidth, border_width, 2),
    PTR_RES(XmNxrtData, XmCXrtData, XmRXrtData, XrtData *, data),
    PTR_RES(XmNxrtData2, XmCXrtData, XmRXrtData, XrtData *, data2),
    PTR_RES(XmNxrtDataStyles, XmCXrtDataStyles, XmRXrtDataStyles, XrtDataStyle **, data_styles),
    PTR_RES(XmNxrtDataStyles2, XmCXrtDataStyles, XmRXrtDataStyles, XrtDataStyle **, data_styles2),
    BOOL_RES(XmNxrtDoubleBuffer, XmCXrtDoubleBuffer, double_buffer, True),
    ENUM_RES(XmNxrtFooterBorder, XmCXrtBorder, XmRXrtBorder, footer_border, XRT_BORDER_NONE),
    INT_RES(XmNxrtFooterBorderWidth, XmCXrtBorderWidth, footer_border_width, 2),
    INT_RES(XmNxrtFooterX, XmCXrtPosition, footer_x, 0),
    INT_RES(XmNxrtFooterY, XmCXrtPosition, footer_y, 0),
    BOOL_RES(XmNxrtFooterXUseDefault, XmCXrtUseDefault, footer_x_use_default, True),
    BOOL_RES(XmNxrtFooterYUseDefault, XmCXrtUseDefault, footer_y_use_default, True),
    ENUM_RES(XmNxrtFrontDataset, XmCXrtDataset, XmRXrtDataset, front_dataset, XRT_DATASET1),
    ENUM_RES(XmNxrtGraphBorder, XmCXrtBorder, XmRXrtBorder, graph_border, XRT_BORDER_NONE),
    INT_RES(XmNxrtGraphBorderWidth, XmCXrtBorderWidth, graph_border_width, 2),
    INT_RES(XmNxrtGraphX, XmCXrtPosition, graph_x, 0),
    INT_RES(XmNxrtGraphY, XmCXrtPosition, graph_y, 0),
    BOOL_RES(XmNxrtGraphXUseDefault, XmCXrtUseDefault, graph_x_use_default, True),
    BOOL_RES(XmNxrtGraphYUseDefault, XmCXrtUseDefault, graph_y_use_default, True),
    INT_RES(XmNxrtGraphWidth, XmCXrtSize, graph_width, 0),
    INT_RES(XmNxrtGraphHeight, XmCXrtSize, graph_height, 0),
    BOOL_RES(XmNxrtGraphWidthUseDefault, XmCXrtUseDefault, graph_width_use_default, True),
    BOOL_RES(XmNxrtGraphHeightUseDefault, XmCXrtUseDefault, graph_height_use_default, True),
    INT_RES(XmNxrtGraphMarginTop, XmCXrtMargin, margin_top, 0),
    INT_RES(XmNxrtGraphMarginBottom, XmCXrtMargin, margin_bottom, 0),
    INT_RES(XmNxrtGraphMarginLeft, XmCXrtMargin, margin_left, 0),
    INT_RES(XmNxrtGraphMarginRight, XmCXrtMargin, margin_right, 0),
    BOOL_RES(XmNxrtGraphMarginTopUseDefault, XmCXrtUseDefault, margin_top_use_default, True),
    BOOL_RES(XmNxrtGraphMarginBottomUseDefault, XmCXrtUseDefault, margin_bottom_use_default, True),
    BOOL_RES(XmNxrtGraphMarginLeftUseDefault, XmCXrtUseDefault, margin_left_use_default, True),
    BOOL_RES(XmNxrtGraphMarginRightUseDefault, XmCXrtUseDefault, margin_right_use_default, True),
    INT_RES(XmNxrtHeaderX, XmCXrtPosition, header_x, 0),
    INT_RES(XmNxrtHeaderY, XmCXrtPosition, header_y, 0),
    BOOL_RES(XmNxrtHeaderXUseDefault, XmCXrtUseDefault, header_x_use_default, True),
    BOOL_RES(XmNxrtHeaderYUseDefault, XmCXrtUseDefault, header_y_use_default, True),
    PTR_RES(XmNxrtMarkerDataStyle, XmCXrtDataStyle, XmRXrtDataStyle, XrtDataStyle *, marker_style),
    ENUM_RES(XmNxrtType, XmCXrtType, XmRXrtType, type, XRT_TYPE_PLOT),
    ENUM_RES(XmNxrtType2, XmCXrtType, XmRXrtType, type2, XRT_TYPE_PLOT),
    FLOAT_RES(XmNxrtXAxisMin, XmCXrtAxisBound, x_axis.min),
    FLOAT_RES(XmNxrtXAxisMax, XmCXrtAxisBound, x_axis.max),
    FLOAT_RES(XmNxrtYAxisMin, XmCXrtAxisBound, y_axis.min),
    FLOAT_RES(XmNxrtYAxisMax, XmCXrtAxisBound, y_axis.max),
    FLOAT_RES(XmNxrtY2AxisMin, XmCXrtAxisBound, y2_axis.min),
    FLOAT_RES(XmNxrtY2AxisMax, XmCXrtAxisBound, y2_axis.max),
    FLOAT_RES(XmNxrtXGrid, XmCXrtSpacing, x_grid),
    FLOAT_RES(XmNxrtXMarker, XmCXrtMarker, x_marker),
    FLOAT_RES(XmNxrtYMarker, XmCXrtMarker, y_marker),
    ENUM_RES(XmNxrtXMarkerMethod, XmCXrtMarkerMethod, XmRXrtMarkerMethod, x_marker_method, XRT_MARKER_METHOD_NONE),
    BOOL_RES(XmNxrtXMarkerShow, XmCXrtMarkerShow, x_marker_show, False),
    BOOL_RES(XmNxrtYMarkerShow, XmCXrtMarkerShow, y_marker_show, False),
    PTR_RES(XmNxrtXTitle, XmCXrtTitle, XtRString, String, x_title),
    PTR_RES(XmNxrtYTitle, XmCXrtTitle, XtRString, String, y_title),
    PTR_RES(XmNxrtY2Title, XmCXrtTitle, XtRString, String, y2_title),
    FLOAT_RES(XmNxrtYTick, XmCXrtSpacing, y_tick),
    FLOAT_RES(XmNxrtYNum, XmCXrtSpacing, y_num),
    BOOL_RES(XmNxrtYTickUseDefault, XmCXrtUseDefault, y_tick_use_default, True),
    BOOL_RES(XmNxrtYNumUseDefault, XmCXrtUseDefault, y_num_use_default, True),
    FLOAT_RES(XmNxrtY2Tick, XmCXrtSpacing, y2_tick),
    FLOAT_RES(XmNxrtY2Num, XmCXrtSpacing, y2_num),
    BOOL_RES(XmNxrtY2TickUseDefault, XmCXrtUseDefault, y2_tick_use_default, True),
    BOOL_RES(XmNxrtY2NumUseDefault, XmCXrtUseDefault, y2_num_use_default, True),
    INT_RES(XmNxrtYPrecision, XmCXrtPrecision, y_precision, 0),
    INT_RES(XmNxrtY2Precision, XmCXrtPrecision, y2_precision, 0),
    BOOL_RES(XmNxrtYPrecisionUseDefault, XmCXrtUseDefault, y_precision_use_default, True),
    BOOL_RES(XmNxrtY2PrecisionUseDefault, XmCXrtUseDefault, y2_precision_use_default, True),
    FLOAT_RES(XmNxrtYAxisMult, XmCXrtAxisMult, y_axis_mult),
    FLOAT_RES(XmNxrtYAxisConst, XmCXrtAxisConst, y_axis_const),
    PTR_RES(XmNxrtYGridDataStyle, XmCXrtDataStyle, XmRXrtDataStyle, XrtDataStyle *, y_grid_style),
    ENUM_RES(XmNxrtYOriginPlacement, XmCXrtOrigin, XmRXrtOrigin, y_origin_placement, XRT_ORIGIN_AUTO),
    ENUM_RES(XmNxrtYTitleRotation, XmCXrtRotate, XmRXrtRotate, y_title_rotation, XRT_ROTATE_NONE),
    CB_RES(XmNxrtModifyCallback, modify_callback),
    CB_RES(XmNxrtResizeCallback, resize_callback),
    CB_RES(XmNxrtTransformCallback, transform_callback),
};

// Declared ahead because the action table and class record below need their addresses.
void ClassInitialize();
void Initialize(Widget req, Widget neww, ArgList args, Cardinal *nargs);
void Destroy(Widget w);
void Resize(Widget w);
void Redisplay(Widget w, XEvent *ev, Region region);
Boolean SetValues(Widget old, Widget req, Widget neww, ArgList args, Cardinal *nargs);
void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs);
void ModifyStart(Widget w, XEvent *ev, String *params, Cardinal *nparams);
void ZoomUpdate(Widget w, XEvent *ev, String *params, Cardinal *nparams);
void ModifyEnd(Widget w, XEvent *ev, String *params, Cardinal *nparams);

// The class takes its translation table from Primitive, so an application binds these names in its
// own translations: start on a press, update on motion, end on release.
XtActionsRec actions[] = {
    {(String) "ModifyStart", ModifyStart},
    {(String) "ZoomUpdate", ZoomUpdate},
    {(String) "ModifyEnd", ModifyEnd},
};

} // namespace

extern "C" {

// Exposures are compressed to the fullest, so Redisplay gets one call for a burst of them and
// ignores the region. There is no query_geometry method, so a parent's query sees the current
// size.
XrtGraphClassRec xrtGraphClassRec = {
    {
        /* superclass */ (WidgetClass)&xmPrimitiveClassRec,
        /* class_name */ (String) "XrtGraph",
        /* widget_size */ sizeof(XrtGraphRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ Realize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ nullptr,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* border_highlight */ XmInheritWidgetProc,
        /* border_unhighlight */ XmInheritWidgetProc,
        /* translations */ XtInheritTranslations,
        /* arm_and_activate */ nullptr,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* extension */ nullptr,
    },
    {nullptr},
};

WidgetClass xtXrtGraphWidgetClass = (WidgetClass)&xrtGraphClassRec;

void XrtGraphInitialize(void)
{
    // Runs ClassInitialize without creating a widget, so the graph's resource converters are
    // registered before the first one is made.
    XtInitializeWidgetClass(xtXrtGraphWidgetClass);
}

} // extern "C"

namespace {

XrtGraphPart &gp(Widget w)
{
    return ((XrtGraphWidget)w)->graph;
}

void ClassInitialize()
{
    xrtk::register_graph_converters();
}

// Replaces the resource values that the caller owns by the widget's copies.
void copy_owned(XrtGraphPart &g)
{
    // Xt stored just the pointers, so without these copies the widget would depend on the caller's
    // memory and Destroy would free what it does not own. The data objects are left out: they stay
    // the application's and must live as long as the widget uses them.
    g.data_styles = XrtDataStylesCopy(g.data_styles);
    g.data_styles2 = XrtDataStylesCopy(g.data_styles2);
    g.marker_style = XrtDataStyleCopy(g.marker_style);
    g.y_grid_style = XrtDataStyleCopy(g.y_grid_style);
    g.x_title = xrtk::copy_string(g.x_title);
    g.y_title = xrtk::copy_string(g.y_title);
    g.y2_title = xrtk::copy_string(g.y2_title);
    if (g.axis_font)
        g.axis_font = XmFontListCopy(g.axis_font);
}

// A value resource and the flag that says whether the widget picks the
// value itself. Setting the value without the flag in the same call
// clears the flag: the value given is the one used.
struct DefaultPair {
    const char *value;
    const char *flag;
    // Byte offset of the Boolean flag from the start of the widget record, through which
    // clear_use_defaults reaches it.
    size_t offset;
};

const DefaultPair k_pairs[] = {
    {XmNxrtFooterX, XmNxrtFooterXUseDefault, OFF(footer_x_use_default)},
    {XmNxrtFooterY, XmNxrtFooterYUseDefault, OFF(footer_y_use_default)},
    {XmNxrtGraphX, XmNxrtGraphXUseDefault, OFF(graph_x_use_default)},
    {XmNxrtGraphY, XmNxrtGraphYUseDefault, OFF(graph_y_use_default)},
    {XmNxrtGraphWidth, XmNxrtGraphWidthUseDefault, OFF(graph_width_use_default)},
    {XmNxrtGraphHeight, XmNxrtGraphHeightUseDefault, OFF(graph_height_use_default)},
    {XmNxrtGraphMarginTop, XmNxrtGraphMarginTopUseDefault, OFF(margin_top_use_default)},
    {XmNxrtGraphMarginBottom, XmNxrtGraphMarginBottomUseDefault, OFF(margin_bottom_use_default)},
    {XmNxrtGraphMarginLeft, XmNxrtGraphMarginLeftUseDefault, OFF(margin_left_use_default)},
    {XmNxrtGraphMarginRight, XmNxrtGraphMarginRightUseDefault, OFF(margin_right_use_default)},
    {XmNxrtHeaderX, XmNxrtHeaderXUseDefault, OFF(header_x_use_default)},
    {XmNxrtHeaderY, XmNxrtHeaderYUseDefault, OFF(header_y_use_default)},
    {XmNxrtYTick, XmNxrtYTickUseDefault, OFF(y_tick_use_default)},
    {XmNxrtYNum, XmNxrtYNumUseDefault, OFF(y_num_use_default)},
    {XmNxrtY2Tick, XmNxrtY2TickUseDefault, OFF(y2_tick_use_default)},
    {XmNxrtY2Num, XmNxrtY2NumUseDefault, OFF(y2_num_use_default)},
    {XmNxrtYPrecision, XmNxrtYPrecisionUseDefault, OFF(y_precision_use_default)},
    {XmNxrtY2Precision, XmNxrtY2PrecisionUseDefault, OFF(y2_precision_use_default)},
};

void clear_use_defaults(Widget w, ArgList args, Cardinal n)
{
    // Setting XmNxrtGraphX alone turns its flag off; setting it together with
    // XmNxrtGraphXUseDefault leaves the flag as the caller gave it.
    for (const DefaultPair &p : k_pairs)
        if (xrtk::args_have(args, n, p.value) && !xrtk::args_have(args, n, p.flag))
            *(Boolean *)((char *)w + p.offset) = False;
}

void load_font(Widget w)
{
    XrtGraphPart &g = gp(w);
    // Frees the previous font just when this widget loaded it. Initialize must therefore clear
    // font and own_font before its first call here.
    if (g.own_font && g.font)
        XFreeFont(XtDisplay(w), g.font);
    bool own;
    g.font = xrtk::font_of(XtDisplay(w), g.axis_font, &own);
    g.own_font = own;
}

void Initialize(Widget, Widget w, ArgList args, Cardinal *nargs)
{
    XrtGraphPart &g = gp(w);
    // The copies come first, so everything after this line works on memory that the widget owns.
    copy_owned(g);
    clear_use_defaults(w, args, *nargs);
    g.model = new XrtGraphModel;
    g.font = nullptr;
    g.own_font = False;
    // The GCs and the pixmap need a window, which does not exist yet; make_gcs and render create
    // them at the first Expose.
    g.gc = nullptr;
    g.band_gc = nullptr;
    g.buffer = None;
    g.buffer_width = g.buffer_height = 0;
    g.band_active = False;
    g.redraw_pending = False;
    // Xt cannot realize a widget of zero size, so each missing dimension gets a default.
    if (w->core.width == 0)
        w->core.width = 400;
    if (w->core.height == 0)
        w->core.height = 300;
    load_font(w);
}

void free_buffer(Widget w)
{
    XrtGraphPart &g = gp(w);
    if (g.buffer != None)
        XFreePixmap(XtDisplay(w), g.buffer);
    // Resetting handle and size together makes the checks in Redisplay and render create a new
    // pixmap at the next draw.
    g.buffer = None;
    g.buffer_width = g.buffer_height = 0;
}

void Destroy(Widget w)
{
    XrtGraphPart &g = gp(w);
    // Releases what copy_owned or SetValues copied. The data objects are not touched, as they
    // belong to the application.
    XrtDataStylesFree(g.data_styles);
    XrtDataStylesFree(g.data_styles2);
    XrtDataStyleFree(g.marker_style);
    XrtDataStyleFree(g.y_grid_style);
    XtFree(g.x_title);
    XtFree(g.y_title);
    XtFree(g.y2_title);
    if (g.axis_font)
        XmFontListFree(g.axis_font);
    // A font that came with the font list is not freed here, because own_font is set just for one
    // loaded for this widget.
    if (g.own_font && g.font)
        XFreeFont(XtDisplay(w), g.font);
    if (g.gc)
        XFreeGC(XtDisplay(w), g.gc);
    if (g.band_gc)
        XFreeGC(XtDisplay(w), g.band_gc);
    free_buffer(w);
    delete g.model;
    g.model = nullptr;
}

void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs)
{
    // Our own drawing covers the window: no background, so that a redraw
    // request (XClearArea with exposures) leaves the picture until the
    // Expose copies the new one; every size change exposes it all.
    *mask &= ~(XtValueMask)CWBackPixel;
    *mask |= CWBackPixmap | CWBitGravity;
    attrs->background_pixmap = None;
    // The server drops the old contents on a resize instead of keeping a corner of them, which is
    // what brings the full Expose.
    attrs->bit_gravity = ForgetGravity;
    XtCreateWindow(w, InputOutput, CopyFromParent, *mask, attrs);
}

// Asks for a redraw with an Expose of the whole window (one request until
// the Expose comes; the event loop then draws once for any number of
// changes).
void request_redraw(Widget w)
{
    XrtGraphPart &g = gp(w);
    // Redisplay clears the pending flag. Before the widget is realized nothing is asked for, since
    // mapping the window brings its own Expose.
    if (!XtIsRealized(w) || g.redraw_pending)
        return;
    g.redraw_pending = True;
    // In XClearArea a width and height of 0 reach to the window's far edges, and True asks for the
    // Expose event.
    XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
}

void Resize(Widget w)
{
    XrtGraphPart &g = gp(w);
    free_buffer(w);
    // The size feeds the layout and the picture, but the data itself has not changed, so the facts
    // stay valid.
    g.model->layout_dirty = g.model->data_dirty = true;
    request_redraw(w);
    // The callback runs after the flags are set, so a call to XrtMap from inside it lays out the
    // new size first.
    XrtAnyCallbackStruct cb{XRT_REASON_RESIZE, nullptr};
    XtCallCallbackList(w, g.resize_callback, &cb);
}

// Resources of the marker layer, and those that draw nothing; every other
// resource belongs to the data layer.
bool marker_resource(const char *name)
{
    // A name in this table lets SetValues skip the data layer, so moving a marker costs a new
    // layout and a copy of the pixmap, not a render.
    static const char *const names[] = {XmNxrtXMarker,     XmNxrtYMarker,     XmNxrtXMarkerMethod,
                                        XmNxrtXMarkerShow, XmNxrtYMarkerShow, XmNxrtMarkerDataStyle};
    for (const char *n : names)
        if (strcmp(n, name) == 0)
            return true;
    return false;
}

bool silent_resource(const char *name)
{
    // A change of these resources alone asks for no redraw and marks nothing dirty.
    return strcmp(name, XmNxrtModifyCallback) == 0 || strcmp(name, XmNxrtResizeCallback) == 0 ||
           strcmp(name, XmNxrtTransformCallback) == 0 || strcmp(name, XmNxrtDoubleBuffer) == 0;
}

// Replaces the widget's copy in `cur` when the caller set a new value.
template <class T, class Copy, class Free>
bool replace_owned(T &cur, T old_value, Copy copy, Free release)
{
    // An equal pointer means that the field still holds the widget's own copy, so there is nothing
    // to copy or free.
    if (cur == old_value)
        return false;
    // Copying comes before the release because the new value may point into the old copy.
    cur = copy(cur);
    release(old_value);
    return true;
}

Boolean SetValues(Widget old, Widget, Widget w, ArgList args, Cardinal *nargs)
{
    // Here o is Xt's copy of the record from before the change, so its pointers are the widget's
    // old copies, to be released once they are replaced.
    XrtGraphPart &o = gp(old), &g = gp(w);
    replace_owned(g.data_styles, o.data_styles, XrtDataStylesCopy, XrtDataStylesFree);
    replace_owned(g.data_styles2, o.data_styles2, XrtDataStylesCopy, XrtDataStylesFree);
    replace_owned(g.marker_style, o.marker_style, XrtDataStyleCopy, XrtDataStyleFree);
    replace_owned(g.y_grid_style, o.y_grid_style, XrtDataStyleCopy, XrtDataStyleFree);
    replace_owned(g.x_title, o.x_title, xrtk::copy_string, XtFree);
    replace_owned(g.y_title, o.y_title, xrtk::copy_string, XtFree);
    replace_owned(g.y2_title, o.y2_title, xrtk::copy_string, XtFree);
    if (g.axis_font != o.axis_font) {
        // A null font list is allowed and is kept as null; load_font then gets null to choose a
        // font from.
        g.axis_font = g.axis_font ? XmFontListCopy(g.axis_font) : nullptr;
        if (o.axis_font)
            XmFontListFree(o.axis_font);
        load_font(w);
        // Before the first Expose there is no GC yet; make_gcs sets the font when it creates one.
        if (g.gc && g.font)
            XSetFont(XtDisplay(w), g.gc, g.font->fid);
    }
    // The band GC has both colors mixed into its foreground, so a change of either drops it and
    // make_gcs builds a new one at the next Expose.
    if (((XmPrimitiveWidget)w)->primitive.foreground != ((XmPrimitiveWidget)old)->primitive.foreground ||
        w->core.background_pixel != old->core.background_pixel) {
        if (g.band_gc)
            XFreeGC(XtDisplay(w), g.band_gc);
        g.band_gc = nullptr;
    }
    clear_use_defaults(w, args, *nargs);
    // Never draws and never reads the data: it only notes which layer the
    // arguments change (a data resource set again to the same object
    // counts) and asks for an Expose.
    XrtGraphModel &mh = *g.model;
    bool redraw = false;
    // Works from the argument names, not from compared values. XmNxrtXMarker marks the layout,
    // XmNxrtYAxisMax marks layout and data layer, and XmNxrtData marks those two and the facts.
    for (Cardinal i = 0; i < *nargs; i++) {
        const char *name = args[i].name;
        if (silent_resource(name))
            continue;
        redraw = true;
        mh.layout_dirty = true;
        if (!marker_resource(name))
            mh.data_dirty = true;
        // Stale facts make graph_refresh read the data objects again, which is the costly part and
        // so is limited to these two names.
        if (strcmp(name, XmNxrtData) == 0 || strcmp(name, XmNxrtData2) == 0)
            mh.facts_dirty = true;
    }
    if (redraw)
        request_redraw(w);
    // The redraw has been requested above; returning True would make Xt clear the window and send
    // a second Expose.
    return False;
}

// ---- the X back end ----------------------------------------------------

int x_text_width(const void *ctx, const std::string &s)
{
    // The context is the font that graph_metrics stored beside this function, which lets the model
    // measure text without knowing Xlib.
    const XFontStruct *f = (const XFontStruct *)ctx;
    return XTextWidth((XFontStruct *)f, s.c_str(), (int)s.size());
}

void set_dashes(Display *d, GC gc, int lpat, int width)
{
    // Lengths alternate between drawn and skipped pixels: {8, 4} draws 8 and leaves out 4.
    static const char long_dash[] = {8, 4}, dotted[] = {1, 3}, short_dash[] = {4, 4},
                      lsl[] = {8, 3, 3, 3, 8, 3}, dash_dot[] = {6, 3, 1, 3};
    const char *list = nullptr;
    int n = 0;
    switch (lpat) {
    case XRT_LPAT_LONG_DASH: list = long_dash; n = 2; break;
    case XRT_LPAT_DOTTED: list = dotted; n = 2; break;
    case XRT_LPAT_SHORT_DASH: list = short_dash; n = 2; break;
    case XRT_LPAT_LSL_DASH: list = lsl; n = 6; break;
    case XRT_LPAT_DASH_DOT: list = dash_dot; n = 4; break;
    default: break;
    }
    // Width 0 is X's thin line, drawn by the server's quickest method, and stands for widths of 1
    // and below. A pattern not listed above leaves list null and draws solid.
    XSetLineAttributes(d, gc, width <= 1 ? 0 : width, list ? LineOnOffDash : LineSolid, CapButt, JoinMiter);
    // X rejects an empty dash list, so a solid line leaves the GC's old dashes alone; LineSolid
    // ignores them.
    if (list)
        XSetDashes(d, gc, 0, list, n);
}

void draw_point(Display *d, Drawable dr, GC gc, int shape, int x, int y, int size)
{
    // Shapes reach h pixels to each side of the center, so their span is odd: size 7 gives h 3 and
    // 7 pixels, and so does size 6. Size 1 still gets h 1, which is 3 pixels.
    int h = std::max(1, size / 2);
    switch (shape) {
    case XRT_POINT_DOT:
        // X counts arc angles in 64ths of a degree, so 360 * 64 is a full circle.
        XFillArc(d, dr, gc, x - h, y - h, 2 * h + 1, 2 * h + 1, 0, 360 * 64);
        break;
    case XRT_POINT_BOX:
        XFillRectangle(d, dr, gc, x - h, y - h, 2 * h + 1, 2 * h + 1);
        break;
    case XRT_POINT_TRI: {
        XPoint p[3] = {{(short)x, (short)(y - h)}, {(short)(x - h), (short)(y + h)}, {(short)(x + h), (short)(y + h)}};
        XFillPolygon(d, dr, gc, p, 3, Convex, CoordModeOrigin);
        break;
    }
    case XRT_POINT_DIAMOND: {
        XPoint p[4] = {{(short)x, (short)(y - h)}, {(short)(x + h), (short)y}, {(short)x, (short)(y + h)}, {(short)(x - h), (short)y}};
        XFillPolygon(d, dr, gc, p, 4, Convex, CoordModeOrigin);
        break;
    }
    case XRT_POINT_STAR:
        XDrawLine(d, dr, gc, x - h, y, x + h, y);
        XDrawLine(d, dr, gc, x, y - h, x, y + h);
        XDrawLine(d, dr, gc, x - h, y - h, x + h, y + h);
        XDrawLine(d, dr, gc, x - h, y + h, x + h, y - h);
        break;
    case XRT_POINT_CROSS:
        XDrawLine(d, dr, gc, x - h, y - h, x + h, y + h);
        XDrawLine(d, dr, gc, x - h, y + h, x + h, y - h);
        break;
    case XRT_POINT_CIRCLE:
        // An outline covers one pixel more than its width, so 2 * h here spans the same pixels as
        // the filled dot's 2 * h + 1.
        XDrawArc(d, dr, gc, x - h, y - h, 2 * h, 2 * h, 0, 360 * 64);
        break;
    default:
        break;
    }
}

// Text turned a quarter: drawn into a bitmap, then copied point by point.
void draw_rotated(Display *d, Drawable dr, GC gc, XFontStruct *font, int x, int y, const std::string &s, int rot)
{
    int w = XTextWidth(font, s.c_str(), (int)s.size()), h = font->ascent + font->descent;
    // X refuses pixmaps of zero size, so an empty text stops here.
    if (w <= 0 || h <= 0)
        return;
    Pixmap bm = XCreatePixmap(d, dr, w, h, 1);
    GC bgc = XCreateGC(d, bm, 0, nullptr);
    // A new pixmap has undefined contents; it is cleared to 0 so that just the glyph pixels read
    // as 1 below.
    XSetForeground(d, bgc, 0);
    XFillRectangle(d, bm, bgc, 0, 0, w, h);
    XSetForeground(d, bgc, 1);
    XSetFont(d, bgc, font->fid);
    XDrawString(d, bm, bgc, 0, font->ascent, s.c_str(), (int)s.size());
    // Reading the bitmap back waits for the server's answer. If it fails, img is null and no text
    // is drawn.
    XImage *img = XGetImage(d, bm, 0, 0, w, h, 1, XYPixmap);
    std::vector<XPoint> pts;
    if (img) {
        // Both turns fill the space above y. For text 40 wide and 12 high, a quarter turn with
        // XRT_ROTATE_90 sends pixel (0, 0) to (x, y) and (39, 11) to (x + 11, y - 39); the other
        // turn sends them to (x + 11, y - 40) and (x, y - 1).
        for (int i = 0; i < w; i++)
            for (int j = 0; j < h; j++)
                if (XGetPixel(img, i, j)) {
                    // Rotate90 reads bottom to top: (i, j) -> (j, -i).
                    if (rot == XRT_ROTATE_90)
                        pts.push_back({(short)(x + j), (short)(y - i)});
                    else
                        pts.push_back({(short)(x + h - 1 - j), (short)(y - w + i)});
                }
        XDestroyImage(img);
    }
    // Just the set pixels are drawn, in the foreground of gc, so what lies behind the text shows
    // through.
    if (!pts.empty())
        XDrawPoints(d, dr, gc, pts.data(), (int)pts.size(), CoordModeOrigin);
    XFreeGC(d, bgc);
    XFreePixmap(d, bm);
}

void draw_bevel(Widget w, Drawable dr, const xrtk::Item &it)
{
    XmPrimitivePart &p = ((XmPrimitiveWidget)w)->primitive;
    Display *d = XtDisplay(w);
    unsigned char type;
    // The names for 3D and shadow borders share Motif's two shadow types; a value not listed draws
    // nothing.
    switch (it.bevel) {
    case XRT_BORDER_3D_OUT: case XRT_BORDER_SHADOW_OUT: type = XmSHADOW_OUT; break;
    case XRT_BORDER_3D_IN: case XRT_BORDER_SHADOW_IN: type = XmSHADOW_IN; break;
    case XRT_BORDER_ETCHED_IN: type = XmSHADOW_ETCHED_IN; break;
    case XRT_BORDER_ETCHED_OUT: type = XmSHADOW_ETCHED_OUT; break;
    case XRT_BORDER_PLAIN: {
        XSetLineAttributes(d, p.highlight_GC, 0, LineSolid, CapButt, JoinMiter);
        // Uses the widget's own GC because draw_items has just set the item's color on it. The
        // size is cut by 1 since a rectangle outline covers one pixel more than its width and
        // height.
        XDrawRectangle(d, dr, gp(w).gc, it.xy[0], it.xy[1], it.xy[2] - 1, it.xy[3] - 1);
        return;
    }
    default: return;
    }
    // The item's four numbers are x, y, width and height, with it.width as the shadow thickness,
    // held to at least 1.
    XmeDrawShadows(d, dr, p.top_shadow_GC, p.bottom_shadow_GC, it.xy[0], it.xy[1], it.xy[2], it.xy[3],
                   std::max(1, it.width), type);
}

void draw_items(Widget w, Drawable dr, const std::vector<xrtk::Item> &items)
{
    XrtGraphPart &g = gp(w);
    Display *d = XtDisplay(w);
    XrtGraphModel &mh = *g.model;
    Colormap cmap = w->core.colormap;
    unsigned long fg = ((XmPrimitiveWidget)w)->primitive.foreground, bg = w->core.background_pixel;
    // Items are painted in list order, so a later one covers an earlier one.
    for (const xrtk::Item &it : items) {
        // The name "background" is resolved here and not looked up, so such items follow the
        // widget's current background color.
        unsigned long px = it.color == "background" ? bg : xrtk::color_pixel(mh.colors, d, cmap, it.color, fg);
        XSetForeground(d, g.gc, px);
        switch (it.kind) {
        case xrtk::Item::Line:
            // The protocol carries 16-bit coordinates: far-off ends are cut
            // to that range rather than wrapped.
            set_dashes(d, g.gc, it.lpat, it.width);
            XDrawLine(d, dr, g.gc, std::clamp(it.xy[0], -30000, 30000), std::clamp(it.xy[1], -30000, 30000),
                      std::clamp(it.xy[2], -30000, 30000), std::clamp(it.xy[3], -30000, 30000));
            break;
        case xrtk::Item::Polyline:
        case xrtk::Item::Polygon: {
            std::vector<XPoint> pts;
            // The list holds x and y in turn; the bound i + 1 leaves out a last x that has no y.
            for (size_t i = 0; i + 1 < it.xy.size(); i += 2)
                pts.push_back({(short)std::clamp(it.xy[i], -30000, 30000), (short)std::clamp(it.xy[i + 1], -30000, 30000)});
            set_dashes(d, g.gc, it.lpat, it.width);
            // Complex lets the outline cross itself or bend inward, which the model's shape may
            // do.
            if (it.kind == xrtk::Item::Polygon)
                XFillPolygon(d, dr, g.gc, pts.data(), (int)pts.size(), Complex, CoordModeOrigin);
            else
                XDrawLines(d, dr, g.gc, pts.data(), (int)pts.size(), CoordModeOrigin);
            break;
        }
        case xrtk::Item::Rect:
            set_dashes(d, g.gc, XRT_LPAT_SOLID, it.width);
            XDrawRectangle(d, dr, g.gc, it.xy[0], it.xy[1], std::max(0, it.xy[2]), std::max(0, it.xy[3]));
            break;
        case xrtk::Item::FillRect:
            // An unfilled rectangle is drawn as an outline, one pixel smaller so that it covers
            // the same area as a filled one.
            if (it.fpat == XRT_FPAT_NONE) {
                set_dashes(d, g.gc, XRT_LPAT_SOLID, 1);
                XDrawRectangle(d, dr, g.gc, it.xy[0], it.xy[1], std::max(0, it.xy[2] - 1), std::max(0, it.xy[3] - 1));
            } else {
                // A size below 1 becomes 1, so a bar of height 0 still shows as a line one pixel
                // high.
                XFillRectangle(d, dr, g.gc, std::clamp(it.xy[0], -30000, 30000), std::clamp(it.xy[1], -30000, 30000),
                           std::clamp(it.xy[2], 1, 30000), std::clamp(it.xy[3], 1, 30000));
            }
            break;
        case xrtk::Item::Text:
            // Without a font the text is left out, and the other items still draw.
            if (!g.font)
                break;
            if (it.rotation == XRT_ROTATE_90 || it.rotation == XRT_ROTATE_270)
                draw_rotated(d, dr, g.gc, g.font, it.xy[0], it.xy[1], it.text, it.rotation);
            else
                XDrawString(d, dr, g.gc, it.xy[0], it.xy[1], it.text.c_str(), (int)it.text.size());
            break;
        case xrtk::Item::Point:
            set_dashes(d, g.gc, XRT_LPAT_SOLID, 1);
            draw_point(d, dr, g.gc, it.point, it.xy[0], it.xy[1], it.psize);
            break;
        case xrtk::Item::Bevel:
            draw_bevel(w, dr, it);
            break;
        }
    }
}

void make_gcs(Widget w)
{
    XrtGraphPart &g = gp(w);
    Display *d = XtDisplay(w);
    // Needs a window, so callers check first that the widget is realized. Calling it again is
    // cheap: just a missing GC is created.
    if (!g.gc) {
        XGCValues v;
        // Turned off so that the copy from the pixmap in Redisplay does not send a NoExpose event
        // each time.
        v.graphics_exposures = False;
        g.gc = XCreateGC(d, XtWindow(w), GCGraphicsExposures, &v);
        if (g.font)
            XSetFont(d, g.gc, g.font->fid);
    }
    if (!g.band_gc) {
        XGCValues v;
        // With xor, drawing the same rectangle a second time brings back the pixels underneath, so
        // the band can move without a redraw.
        v.function = GXxor;
        // This value turns background into foreground and back. With background 5 and foreground 3
        // it is 6: 5 xor 6 is 3, and 3 xor 6 is 5.
        v.foreground = ((XmPrimitiveWidget)w)->primitive.foreground ^ w->core.background_pixel;
        // Equal colors give 0, and xor with 0 would leave the band invisible.
        if (v.foreground == 0)
            v.foreground = 1;
        // IncludeInferiors draws the band across child windows too, instead of being cut off at
        // them.
        v.subwindow_mode = IncludeInferiors;
        v.line_style = LineOnOffDash;
        g.band_gc = XCreateGC(d, XtWindow(w), GCFunction | GCForeground | GCSubwindowMode | GCLineStyle, &v);
    }
}

void draw_band(Widget w)
{
    XrtGraphPart &g = gp(w);
    // X wants the top left corner and a positive size, whichever way the pointer was dragged: from
    // (50, 40) to (20, 70) gives x 20, y 40 and 30 by 30.
    int x = std::min(g.band_x0, g.band_x1), y = std::min(g.band_y0, g.band_y1);
    int bw = std::abs(g.band_x1 - g.band_x0), bh = std::abs(g.band_y1 - g.band_y0);
    // One call shows the band and the next one with the same corners removes it, so callers must
    // pair them and change the corners in between.
    XDrawRectangle(XtDisplay(w), XtWindow(w), g.band_gc, x, y, bw, bh);
}

// Makes the casts in draw_sets possible without copying the batches. The assert compares sizes, so
// the order and type of the fields must be kept equal to Xlib's as well.
static_assert(sizeof(xrtk::Rect16) == sizeof(XRectangle) && sizeof(xrtk::Seg16) == sizeof(XSegment),
              "the model's batches go to Xlib as they are");

XPoint clamp_point(int x, int y)
{
    // A plain cast of 40000 to short would wrap to -25536 and throw the line to the other side; it
    // becomes 30000 instead.
    return {(short)std::clamp(x, -30000, 30000), (short)std::clamp(y, -30000, 30000)};
}

// The data sets in drawing order, clipped to the plot: bars, lines, then
// the markers of each set, every kind in batched requests (one request per
// marker only when every point is drawn, for comparison).
void draw_sets(Widget w, Drawable dr)
{
    XrtGraphPart &g = gp(w);
    Display *d = XtDisplay(w);
    XrtGraphModel &mh = *g.model;
    const xrtk::GraphModel &m = mh.gm;
    Colormap cmap = w->core.colormap;
    unsigned long fg = ((XmPrimitiveWidget)w)->primitive.foreground;
    XRectangle clip = {(short)m.area_x, (short)m.area_y, (unsigned short)m.area_w, (unsigned short)m.area_h};
    // Lines and markers may reach past the axes, and the server cuts them at the plot area.
    XSetClipRectangles(d, g.gc, 0, 0, &clip, 1, Unsorted);
    std::vector<XPoint> pts;
    for (const xrtk::SetDrawing &sd : m.sets) {
        const xrtk::Style &st = sd.style;
        // Bars and lines take the style's color, while the markers further down take pcolor.
        if (!sd.bars.empty()) {
            XSetForeground(d, g.gc, xrtk::color_pixel(mh.colors, d, cmap, st.color, fg));
            XFillRectangles(d, dr, g.gc, (XRectangle *)sd.bars.data(), (int)sd.bars.size());
        }
        if (!sd.lines.empty()) {
            XSetForeground(d, g.gc, xrtk::color_pixel(mh.colors, d, cmap, st.color, fg));
            set_dashes(d, g.gc, st.lpat, st.width);
            for (const std::vector<int> &run : sd.lines) {
                pts.clear();
                for (size_t i = 0; i + 1 < run.size(); i += 2)
                    pts.push_back(clamp_point(run[i], run[i + 1]));
                // Long lines (every point of a wide or dashed line) go in
                // pieces that share their end points, each within the
                // request size.
                const size_t piece = 32768;
                // Each piece starts on the last point of the one before, so no segment is lost:
                // 40000 points go as points 0 to 32767, then 7233 points from 32767 on. A run of
                // one point draws nothing.
                for (size_t at = 0; at + 1 < pts.size(); at += piece - 1)
                    XDrawLines(d, dr, g.gc, pts.data() + at, (int)std::min(piece, pts.size() - at), CoordModeOrigin);
            }
        }
        // A set without markers ends here, before its marker color is looked up.
        if (sd.rects.empty() && sd.segs.empty())
            continue;
        XSetForeground(d, g.gc, xrtk::color_pixel(mh.colors, d, cmap, st.pcolor, fg));
        // Marker strokes are thin and solid whatever pattern the set's line has just put on the
        // GC.
        set_dashes(d, g.gc, XRT_LPAT_SOLID, 0);
        XRectangle *r = (XRectangle *)sd.rects.data();
        XSegment *sg = (XSegment *)sd.segs.data();
        // In a reduced set the shapes go out as one batch of rectangles and one of segments,
        // without regard to which marker they belong to.
        if (sd.reduced) {
            if (!sd.rects.empty())
                XFillRectangles(d, dr, g.gc, r, (int)sd.rects.size());
            if (!sd.segs.empty())
                XDrawSegments(d, dr, g.gc, sg, (int)sd.segs.size());
            continue;
        }
        // marks holds an x and a y per marker, hence the half. Each marker owns a run of shapes in
        // the batch: with 2 rectangles per marker, marker 3 starts at rectangle 6.
        size_t n = sd.marks.size() / 2;
        for (size_t k = 0; k < n; k++) {
            if (sd.rects_per_mark)
                XFillRectangles(d, dr, g.gc, r + k * sd.rects_per_mark, (int)sd.rects_per_mark);
            if (sd.segs_per_mark)
                XDrawSegments(d, dr, g.gc, sg + k * sd.segs_per_mark, (int)sd.segs_per_mark);
        }
    }
    // The same GC draws the upper items and copies the pixmap afterwards, and a clip left on it
    // would cut both down to the plot.
    XSetClipMask(d, g.gc, None);
}

// Renders the data layer (frame, data, axes) into the back pixmap.
void render(Widget w)
{
    XrtGraphPart &g = gp(w);
    Display *d = XtDisplay(w);
    XrtGraphModel &mh = *g.model;
    auto t0 = std::chrono::steady_clock::now();
    // Must run after make_gcs, since the GC is used below. The pixmap is kept between renders and
    // replaced just when the window's size differs from it.
    if (g.buffer == None || g.buffer_width != w->core.width || g.buffer_height != w->core.height) {
        free_buffer(w);
        // X refuses a pixmap of zero size, hence the floor of 1.
        g.buffer = XCreatePixmap(d, XtWindow(w), std::max<int>(1, w->core.width), std::max<int>(1, w->core.height),
                                 w->core.depth);
        g.buffer_width = w->core.width;
        g.buffer_height = w->core.height;
    }
    // Brings facts and layout up to date first, because gm_draw_data places the points by both.
    xrtk::graph_refresh(w);
    xrtk::DrawOptions o;
    o.reduce = mh.reduce;
    xrtk::gm_draw_data(mh.gm, mh.facts1, mh.facts2, o);
    auto t1 = std::chrono::steady_clock::now();
    XSetForeground(d, g.gc, w->core.background_pixel);
    // A pixmap starts with undefined contents and later still holds the last picture, so it is
    // filled with the background each time.
    XFillRectangle(d, g.buffer, g.gc, 0, 0, w->core.width, w->core.height);
    // The order gives the stacking: frame and grid items of under, then the data, then the items
    // of over on top.
    draw_items(w, g.buffer, mh.gm.under);
    draw_sets(w, g.buffer);
    draw_items(w, g.buffer, mh.gm.over);
    // The pixmap now holds the picture, so the batches are dropped. clear alone would keep their
    // memory, which can be large for long data; the next render builds them anew.
    mh.gm.sets.clear();
    mh.gm.sets.shrink_to_fit();
    // Cleared after drawing, so from here on Redisplay copies the pixmap until a change marks the
    // layer again.
    mh.data_dirty = false;
    mh.renders++;
    auto t2 = std::chrono::steady_clock::now();
    // Times the drawing calls as issued on this side; Xlib queues them, so the server may still be
    // working. The render time below also includes the layout and building the batches.
    mh.last_draw_ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
    mh.last_render_ms = std::chrono::duration<double, std::milli>(t2 - t0).count();
}

// The marker layer over the window's copy of the data layer, clipped to
// the plot.
void draw_markers(Widget w)
{
    XrtGraphPart &g = gp(w);
    const xrtk::GraphModel &m = g.model->gm;
    if (m.markers.empty())
        return;
    Display *d = XtDisplay(w);
    XRectangle clip = {(short)m.area_x, (short)m.area_y, (unsigned short)m.area_w, (unsigned short)m.area_h};
    XSetClipRectangles(d, g.gc, 0, 0, &clip, 1, Unsorted);
    // Markers go to the window and not to the pixmap, so the next copy wipes them and they can
    // move without a render.
    draw_items(w, XtWindow(w), m.markers);
    XSetClipMask(d, g.gc, None);
}

void Redisplay(Widget w, XEvent *, Region)
{
    if (!XtIsRealized(w))
        return;
    XrtGraphPart &g = gp(w);
    XrtGraphModel &mh = *g.model;
    Display *d = XtDisplay(w);
    // Cleared before anything is drawn or called, so a change made in the transform callback can
    // ask for another Expose.
    g.redraw_pending = False;
    make_gcs(w);
    // The else branch serves marker changes: it renews the layout, and with it the marker list,
    // while the data layer in the pixmap stays.
    if (mh.data_dirty || g.buffer == None || g.buffer_width != w->core.width || g.buffer_height != w->core.height)
        render(w);
    else
        xrtk::graph_layout(w);
    // Copies the whole window whatever region was exposed, which also wipes the old markers and
    // the band.
    XCopyArea(d, g.buffer, XtWindow(w), g.gc, 0, 0, w->core.width, w->core.height, 0, 0);
    draw_markers(w);
    mh.copies++;
    // The copy has removed the band from the window, so one drawing puts it back, and the next
    // ZoomUpdate can erase it as usual.
    if (g.band_active)
        draw_band(w);
    // The transform callback tells that the axes now map differently.
    if (mh.gm.x.min != mh.last_x[0] || mh.gm.x.max != mh.last_x[1] || mh.gm.y.min != mh.last_y[0] ||
        mh.gm.y.max != mh.last_y[1]) {
        // The new ranges are stored before the callback runs, so a redraw it causes reports again
        // just when the ranges change once more.
        mh.last_x[0] = mh.gm.x.min;
        mh.last_x[1] = mh.gm.x.max;
        mh.last_y[0] = mh.gm.y.min;
        mh.last_y[1] = mh.gm.y.max;
        XrtAnyCallbackStruct cb{XRT_REASON_TRANSFORM, nullptr};
        XtCallCallbackList(w, g.transform_callback, &cb);
    }
}

// ---- actions ---------------------------------------------------------

bool event_xy(XEvent *ev, int *x, int *y)
{
    // On false, x and y keep what the caller put there; ModifyEnd relies on this to fall back to
    // the last corner.
    if (!ev)
        return false;
    switch (ev->type) {
    case ButtonPress:
    case ButtonRelease:
        *x = ev->xbutton.x;
        *y = ev->xbutton.y;
        return true;
    case MotionNotify:
        *x = ev->xmotion.x;
        *y = ev->xmotion.y;
        return true;
    case KeyPress:
    case KeyRelease:
        *x = ev->xkey.x;
        *y = ev->xkey.y;
        return true;
    default:
        return false;
    }
}

void ModifyStart(Widget w, XEvent *ev, String *, Cardinal *)
{
    XrtGraphPart &g = gp(w);
    int x = 0, y = 0;
    event_xy(ev, &x, &y);
    // A band left from a start without an end is erased first; resetting the flag alone would
    // leave its lines on the window.
    if (g.band_active && XtIsRealized(w))
        draw_band(w);
    g.band_active = False;
    // doit starts as False, so no band appears unless a modify callback sets it. An event without
    // a position reports (0, 0).
    XrtModifyCallbackStruct cb{XRT_REASON_MODIFY_START, ev, False, x, y};
    XtCallCallbackList(w, g.modify_callback, &cb);
    if (!cb.doit || !XtIsRealized(w))
        return;
    make_gcs(w);
    g.band_active = True;
    // The band starts with both corners on the same point, and drawing it now gives the first
    // ZoomUpdate something to erase.
    g.band_x0 = g.band_x1 = x;
    g.band_y0 = g.band_y1 = y;
    draw_band(w);
}

void ZoomUpdate(Widget w, XEvent *ev, String *, Cardinal *)
{
    XrtGraphPart &g = gp(w);
    int x, y;
    if (!g.band_active || !event_xy(ev, &x, &y))
        return;
    // Erases the band at the old corner; this must happen before the corner moves, as draw_band
    // reads it from the widget.
    draw_band(w);
    g.band_x1 = x;
    g.band_y1 = y;
    draw_band(w);
}

void ModifyEnd(Widget w, XEvent *ev, String *, Cardinal *)
{
    XrtGraphPart &g = gp(w);
    if (!g.band_active)
        return;
    // Starts from the band's last corner, which is reported when the ending event has no position
    // of its own.
    int x = g.band_x1, y = g.band_y1;
    event_xy(ev, &x, &y);
    // The stored corner is still the one last drawn, so this call removes the band even if the
    // pointer has moved since.
    draw_band(w);
    // Cleared before the callback, so a redraw that it causes does not bring the band back.
    g.band_active = False;
    XrtModifyCallbackStruct cb{XRT_REASON_MODIFY_END, ev, True, x, y};
    XtCallCallbackList(w, g.modify_callback, &cb);
}

xrtk::Style model_style(const XrtDataStyle *s)
{
    xrtk::Style m;
    // A null style gives the model's default style; the caller separately notes whether one was
    // set.
    if (!s)
        return m;
    m.lpat = s->lpat;
    m.fpat = s->fpat;
    m.width = s->width;
    m.point = s->point;
    m.psize = s->psize;
    // A std::string must not be built from a null pointer, so a missing color name becomes an
    // empty one.
    m.color = s->color ? s->color : "";
    m.pcolor = s->pcolor ? s->pcolor : "";
    return m;
}

std::vector<xrtk::Style> model_styles(XrtDataStyle **list)
{
    std::vector<xrtk::Style> v;
    // The list ends with a null entry; a null list gives no styles at all.
    for (int i = 0; list && list[i]; i++)
        v.push_back(model_style(list[i]));
    return v;
}

} // namespace

namespace xrtk {

FontMetrics graph_metrics(XFontStruct *font)
{
    FontMetrics m;
    // Without a font the metrics keep their default values, and no measuring function is set here.
    if (font) {
        m.ascent = font->ascent;
        m.descent = font->descent;
        // Two thirds of the widest glyph stands for a typical character: 12 gives 8. A very narrow
        // font, where 1 would give 0, is held at 1.
        m.char_width = std::max(1, (int)font->max_bounds.width * 2 / 3);
        m.text_width = x_text_width;
        m.ctx = font;
    }
    return m;
}

void graph_layout(Widget w)
{
    XrtGraphPart &g = gp(w);
    XrtGraphModel &mh = *g.model;
    if (!mh.layout_dirty)
        return;
    GraphSettings s;
    s.width = w->core.width;
    s.height = w->core.height;
    s.border = g.border;
    s.border_width = g.border_width;
    s.graph_border = g.graph_border;
    s.graph_border_width = g.graph_border_width;
    s.graph_x = g.graph_x;
    s.graph_y = g.graph_y;
    s.graph_width = g.graph_width;
    s.graph_height = g.graph_height;
    s.graph_x_default = g.graph_x_use_default;
    s.graph_y_default = g.graph_y_use_default;
    s.graph_width_default = g.graph_width_use_default;
    s.graph_height_default = g.graph_height_use_default;
    s.margin_top = g.margin_top;
    s.margin_bottom = g.margin_bottom;
    s.margin_left = g.margin_left;
    s.margin_right = g.margin_right;
    s.margin_top_default = g.margin_top_use_default;
    s.margin_bottom_default = g.margin_bottom_use_default;
    s.margin_left_default = g.margin_left_use_default;
    s.margin_right_default = g.margin_right_use_default;
    s.header_x = g.header_x;
    s.header_y = g.header_y;
    s.header_x_default = g.header_x_use_default;
    s.header_y_default = g.header_y_use_default;
    s.footer_x = g.footer_x;
    s.footer_y = g.footer_y;
    s.footer_x_default = g.footer_x_use_default;
    s.footer_y_default = g.footer_y_use_default;
    s.footer_border = g.footer_border;
    s.footer_border_width = g.footer_border_width;
    s.axis_bounding_box = g.axis_bounding_box;
    s.x.min = g.x_axis.min;
    s.x.max = g.x_axis.max;
    s.x.grid = g.x_grid;
    s.x.title = g.x_title ? g.x_title : "";
    s.y.min = g.y_axis.min;
    s.y.max = g.y_axis.max;
    s.y.tick = g.y_tick;
    s.y.num = g.y_num;
    s.y.tick_use_default = g.y_tick_use_default;
    s.y.num_use_default = g.y_num_use_default;
    s.y.precision = g.y_precision_use_default ? -1 : g.y_precision;
    s.y.title = g.y_title ? g.y_title : "";
    s.y.title_rotation = g.y_title_rotation;
    s.y.origin_placement = g.y_origin_placement;
    s.y2.min = g.y2_axis.min;
    s.y2.max = g.y2_axis.max;
    s.y2.tick = g.y2_tick;
    s.y2.num = g.y2_num;
    s.y2.tick_use_default = g.y2_tick_use_default;
    s.y2.num_use_default = g.y2_num_use_default;
    s.y2.precision = g.y2_precision_use_default ? -1 : g.y2_precision;
    s.y2.title = g.y2_title ? g.y2_title : "";
    s.y_axis_mult = g.y_axis_mult;
    s.y_axis_const = g.y_axis_const;
    s.data = g.data;
    s.data2 = g.data2;
    s.styles = model_styles(g.data_styles);
    s.styles2 = model_styles(g.data_styles2);
    s.type = g.type;
    s.type2 = g.type2;
    s.front_dataset = g.front_dataset;
    s.bar_cluster_width = g.bar_cluster_width;
    s.y_grid = g.y_grid_style != nullptr;
    s.y_grid_style = model_style(g.y_grid_style);
    s.x_marker_method = g.x_marker_method;
    s.x_marker_show = g.x_marker_show;
    s.y_marker_show = g.y_marker_show;
    s.x_marker = g.x_marker;
    s.y_marker = g.y_marker;
    s.have_marker_style = g.marker_style != nullptr;
    s.marker_style = model_style(g.marker_style);
    s.font = graph_metrics(g.font);
    gm_layout(mh.gm, s, mh.facts1, mh.facts2);
    mh.layout_dirty = false;
}

void graph_refresh(Widget w)
{
    XrtGraphModel &mh = *gp(w).model;
    if (mh.facts_dirty) {
        // Both data objects are read again even if one changed, since a single flag covers the
        // two.
        gm_facts(gp(w).data, &mh.facts1);
        gm_facts(gp(w).data2, &mh.facts2);
        mh.facts_dirty = false;
        // XrtMap may already have laid out with the old facts and cleared this flag, so new facts
        // must set it again before the call below.
        mh.layout_dirty = true;
    }
    graph_layout(w);
}

GraphStats graph_stats(Widget w)
{
    GraphStats st;
    // Null or another kind of widget gets the counters as GraphStats starts them.
    if (!w || !XrtIsGraph(w))
        return st;
    const XrtGraphModel &mh = *gp(w).model;
    // The gap between copies and renders shows how many redraws got by with the pixmap.
    st.renders = mh.renders;
    st.copies = mh.copies;
    st.draw = mh.gm.stats;
    st.render_ms = mh.last_render_ms;
    st.draw_ms = mh.last_draw_ms;
    return st;
}

const GraphModel *graph_model_of(Widget w)
{
    if (!w || !XrtIsGraph(w))
        return nullptr;
    return &gp(w).model->gm;
}

void graph_set_reduce(Widget w, bool reduce)
{
    if (!w || !XrtIsGraph(w))
        return;
    gp(w).model->reduce = reduce;
    // Reduction changes how the points are drawn and not where the axes lie, so layout and facts
    // stay valid.
    gp(w).model->data_dirty = true;
    request_redraw(w);
}

} // namespace xrtk

extern "C" {

// Mapping uses the layout of the current resources and the data facts
// found when the data was last read: it never reads the data itself.
static bool graph_ready(Widget w)
{
    if (!w || !XrtIsGraph(w))
        return false;
    // A resource set since the last Expose is taken in here, so mapping need not wait for the
    // redraw.
    xrtk::graph_layout(w);
    return true;
}

Boolean XrtMap(Widget graph, int dataset, int pix_x, int pix_y, XrtMapResult *result)
{
    if (!result || !graph_ready(graph))
        return False;
    double x, y;
    bool inside;
    // On failure the caller's result is left as it was.
    if (!xrtk::gm_map(gp(graph).model->gm, dataset, pix_x, pix_y, &x, &y, &inside))
        return False;
    result->pix_x = pix_x;
    result->pix_y = pix_y;
    result->x = x;
    result->y = y;
    result->inside = inside;
    return True;
}

Boolean XrtUnmap(Widget graph, int dataset, double x, double y, XrtMapResult *result)
{
    if (!result || !graph_ready(graph))
        return False;
    int px, py;
    if (!xrtk::gm_unmap(gp(graph).model->gm, dataset, x, y, &px, &py))
        return False;
    const xrtk::GraphModel &m = gp(graph).model->gm;
    result->pix_x = px;
    result->pix_y = py;
    result->x = x;
    result->y = y;
    // The right and bottom edges are outside: an area at x 50 with width 100 takes in pixels 50 to
    // 149. A point outside still returns True with its pixel position.
    result->inside = px >= m.area_x && px < m.area_x + m.area_w && py >= m.area_y && py < m.area_y + m.area_h;
    return True;
}

Boolean XrtPick(Widget graph, int dataset, int pix_x, int pix_y, XrtPickResult *result, int focus)
{
    if (!result || !graph || !XrtIsGraph(graph))
        return False;
    // Unlike mapping, a pick looks at the points themselves, so the facts must match the current
    // data and not just the layout.
    xrtk::graph_refresh(graph);
    XrtGraphModel &mh = *gp(graph).model;
    xrtk::Pick p;
    // Dataset 2 is searched with the second set of facts and any other number with the first. When
    // nothing is found, the result is left unchanged.
    if (!xrtk::gm_pick(mh.gm, dataset, pix_x, pix_y, focus, dataset == 2 ? mh.facts2 : mh.facts1, &p))
        return False;
    result->set = p.set;
    result->point = p.point;
    result->distance = p.distance;
    result->dataset = dataset;
    return True;
}

} // extern "C"
