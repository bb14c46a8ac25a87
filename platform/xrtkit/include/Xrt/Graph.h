/*
 * Graph.h: the graph widget, xtXrtGraphWidgetClass (class name "XrtGraph",
 * a subclass of XmPrimitive).
 *
 * A graph draws one or two data objects (xrtData on the x and y axes,
 * xrtData2 on the x and y2 axes) in a graph area framed by a header, a
 * footer and axis titles; each data set is drawn in its data style. It
 * maps between pixels and data values (XrtMap, XrtUnmap), finds the point
 * nearest to a pixel (XrtPick), draws a rubber band through its own
 * actions and writes itself as PostScript (XrtDrawPS).
 *
 * Actions (the class binds none of them to events; an application's
 * translations do):
 *   ModifyStart(Zoom)  button press: calls xrtModifyCallback with reason
 *                      XRT_REASON_MODIFY_START and doit False; when the
 *                      callback sets doit True the band starts at the
 *                      pointer (drawn XOR on the window).
 *   ZoomUpdate()       motion: redraws the band to the pointer.
 *   ModifyEnd(Zoom)    release: erases the band and calls
 *                      xrtModifyCallback with XRT_REASON_MODIFY_END (only
 *                      for a band that started).
 *
 * Drawing: the data layer (frame, data, axes) is rendered into a pixmap;
 * the markers and the band are drawn over a copy of it on the window. A
 * change of resources only asks for an Expose (so any number of
 * XtSetValues before the event loop runs give one render); a change of
 * marker resources alone, or an Expose, copies the data layer without
 * reading the data. Setting xrtData or xrtData2, also to the same object,
 * renders again. The graph never changes its own axes.
 *
 * Resources (besides XmPrimitive's). Type "float" is a 4-byte XtRFloat
 * passed with XrtFloatToArgVal; an unset float reads XRT_FLOAT_DEFAULT.
 * Enumerated values are stored as int (values in <Xrt/Xrt.h>).
 *
 *  name                           type               default
 *  xrtAxisBoundingBox             Boolean            False
 *  xrtAxisFont                    XmFontList         null (kit's font)
 *  xrtBarClusterWidth             int (percent)      80
 *  xrtBorder                      XrtBorder          XRT_BORDER_NONE
 *  xrtBorderWidth                 int                2
 *  xrtData, xrtData2              XrtData*           null (not copied)
 *  xrtDataStyles, xrtDataStyles2  XrtDataStyle**     null (copied)
 *  xrtDoubleBuffer                Boolean            True
 *  xrtFooterBorder                XrtBorder          XRT_BORDER_NONE
 *  xrtFooterBorderWidth           int                2
 *  xrtFooterX, xrtFooterY         int                0
 *  xrtFooterXUseDefault, ...Y..   Boolean            True
 *  xrtFrontDataset                XrtDataset         XRT_DATASET1
 *  xrtGraphBorder                 XrtBorder          XRT_BORDER_NONE
 *  xrtGraphBorderWidth            int                2
 *  xrtGraphX, xrtGraphY           int                0
 *  xrtGraphXUseDefault, ...Y..    Boolean            True
 *  xrtGraphWidth, xrtGraphHeight  int                0
 *  xrtGraphWidthUseDefault, ...   Boolean            True
 *  xrtGraphMarginTop/Bottom/Left/Right  int          0
 *  xrtGraphMarginTop/...UseDefault      Boolean      True
 *  xrtHeaderX, xrtHeaderY         int                0
 *  xrtHeaderXUseDefault, ...Y..   Boolean            True
 *  xrtMarkerDataStyle             XrtDataStyle*      null (copied)
 *  xrtType, xrtType2              XrtType            XRT_TYPE_PLOT
 *  xrtXAxisMin, xrtXAxisMax       float              unset (from the data)
 *  xrtYAxisMin, xrtYAxisMax       float              unset
 *  xrtY2AxisMin, xrtY2AxisMax     float              unset
 *  xrtXGrid                       float              unset (grid spacing)
 *  xrtXMarker, xrtYMarker         float              unset
 *  xrtXMarkerMethod               XrtMarkerMethod    XRT_MARKER_METHOD_NONE
 *  xrtXMarkerShow, xrtYMarkerShow Boolean            False
 *  xrtXTitle, xrtYTitle, xrtY2Title String           null (copied)
 *  xrtYTick, xrtYNum              float              unset (spacing)
 *  xrtYTickUseDefault, xrtYNumUseDefault    Boolean  True
 *  xrtY2Tick, xrtY2Num            float              unset
 *  xrtY2TickUseDefault, xrtY2NumUseDefault  Boolean  True
 *  xrtYPrecision, xrtY2Precision  int                0 (digits after the point)
 *  xrtYPrecisionUseDefault, ...   Boolean            True (digits from the spacing)
 *  xrtYAxisMult, xrtYAxisConst    float              unset (y2 = y * mult + const)
 *  xrtYGridDataStyle              XrtDataStyle*      null (copied)
 *  xrtYOriginPlacement            XrtOrigin          XRT_ORIGIN_AUTO
 *  xrtYTitleRotation              XrtRotate          XRT_ROTATE_NONE
 *  xrtModifyCallback              XtCallbackList     XrtModifyCallbackStruct
 *  xrtResizeCallback              XtCallbackList     XrtAnyCallbackStruct
 *  xrtTransformCallback           XtCallbackList     XrtAnyCallbackStruct
 *
 * Use-default flags: each ...UseDefault flag says that the widget picks the
 * value of its resource itself (xrtGraphMarginLeftUseDefault for
 * xrtGraphMarginLeft, and so on). Setting a value resource without its
 * flag in the same argument list sets the flag False, so the value given is
 * used; giving both uses both as given.
 *
 * Axis numbers: numbers (and ticks) lie at the multiples of their spacing
 * inside the axis bounds, never beyond them. An automatic spacing (the x
 * axis always; y and y2 while ...NumUseDefault is True) is the finest of
 * 1, 2 or 5 times a power of ten whose numbers, printed at the precision
 * in use, all differ and leave at least 4 pixels between their texts. The
 * precision is the number of digits after the point: as set, or, while
 * ...PrecisionUseDefault is True (the x axis always), the fewest that print
 * every multiple of the spacing exactly.
 *
 * Styles: xrtYGridDataStyle and xrtMarkerDataStyle hold one style
 * (XrtDataStyle*); xrtDataStyles and xrtDataStyles2 a null-terminated array
 * (XrtDataStyle**), style i for data set i. The widget copies every style
 * it is given (the caller's may go at once); XtGetValues returns the
 * widget's copy, valid until the resource is set again.
 *
 * Strings (titles) are copied; XtGetValues returns the widget's copy.
 *
 * Callbacks: xrtModifyCallback as the actions above say; xrtResizeCallback
 * whenever the widget's size changes (reason XRT_REASON_RESIZE);
 * xrtTransformCallback after a drawing whose x or y axis bounds differ from
 * the previous drawing's (reason XRT_REASON_TRANSFORM). Setting any graph
 * resource redraws the graph (through an Expose event), also setting
 * xrtData or xrtData2 again to the same object after changing its points.
 */
#ifndef XRT_GRAPH_H
#define XRT_GRAPH_H

#include <Xrt/Xrt.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass xtXrtGraphWidgetClass;
typedef struct _XrtGraphClassRec *XrtGraphWidgetClass;
typedef struct _XrtGraphRec *XrtGraphWidget;

#define XrtIsGraph(w) XtIsSubclass((w), xtXrtGraphWidgetClass)

/* Resource names. */
#define XmNxrtAxisBoundingBox            ((char *)"xrtAxisBoundingBox")
#define XmNxrtAxisFont                   ((char *)"xrtAxisFont")
#define XmNxrtBarClusterWidth            ((char *)"xrtBarClusterWidth")
#define XmNxrtBorder                     ((char *)"xrtBorder")
#define XmNxrtBorderWidth                ((char *)"xrtBorderWidth")
#define XmNxrtData                       ((char *)"xrtData")
#define XmNxrtData2                      ((char *)"xrtData2")
#define XmNxrtDataStyles                 ((char *)"xrtDataStyles")
#define XmNxrtDataStyles2                ((char *)"xrtDataStyles2")
#define XmNxrtDoubleBuffer               ((char *)"xrtDoubleBuffer")
#define XmNxrtFooterBorder               ((char *)"xrtFooterBorder")
#define XmNxrtFooterBorderWidth          ((char *)"xrtFooterBorderWidth")
#define XmNxrtFooterX                    ((char *)"xrtFooterX")
#define XmNxrtFooterY                    ((char *)"xrtFooterY")
#define XmNxrtFooterXUseDefault          ((char *)"xrtFooterXUseDefault")
#define XmNxrtFooterYUseDefault          ((char *)"xrtFooterYUseDefault")
#define XmNxrtFrontDataset               ((char *)"xrtFrontDataset")
#define XmNxrtGraphBorder                ((char *)"xrtGraphBorder")
#define XmNxrtGraphBorderWidth           ((char *)"xrtGraphBorderWidth")
#define XmNxrtGraphX                     ((char *)"xrtGraphX")
#define XmNxrtGraphY                     ((char *)"xrtGraphY")
#define XmNxrtGraphXUseDefault           ((char *)"xrtGraphXUseDefault")
#define XmNxrtGraphYUseDefault           ((char *)"xrtGraphYUseDefault")
#define XmNxrtGraphWidth                 ((char *)"xrtGraphWidth")
#define XmNxrtGraphHeight                ((char *)"xrtGraphHeight")
#define XmNxrtGraphWidthUseDefault       ((char *)"xrtGraphWidthUseDefault")
#define XmNxrtGraphHeightUseDefault      ((char *)"xrtGraphHeightUseDefault")
#define XmNxrtGraphMarginTop             ((char *)"xrtGraphMarginTop")
#define XmNxrtGraphMarginBottom          ((char *)"xrtGraphMarginBottom")
#define XmNxrtGraphMarginLeft            ((char *)"xrtGraphMarginLeft")
#define XmNxrtGraphMarginRight           ((char *)"xrtGraphMarginRight")
#define XmNxrtGraphMarginTopUseDefault   ((char *)"xrtGraphMarginTopUseDefault")
#define XmNxrtGraphMarginBottomUseDefault ((char *)"xrtGraphMarginBottomUseDefault")
#define XmNxrtGraphMarginLeftUseDefault  ((char *)"xrtGraphMarginLeftUseDefault")
#define XmNxrtGraphMarginRightUseDefault ((char *)"xrtGraphMarginRightUseDefault")
#define XmNxrtHeaderX                    ((char *)"xrtHeaderX")
#define XmNxrtHeaderY                    ((char *)"xrtHeaderY")
#define XmNxrtHeaderXUseDefault          ((char *)"xrtHeaderXUseDefault")
#define XmNxrtHeaderYUseDefault          ((char *)"xrtHeaderYUseDefault")
#define XmNxrtMarkerDataStyle            ((char *)"xrtMarkerDataStyle")
#define XmNxrtType                       ((char *)"xrtType")
#define XmNxrtType2                      ((char *)"xrtType2")
#define XmNxrtXAxisMin                   ((char *)"xrtXAxisMin")
#define XmNxrtXAxisMax                   ((char *)"xrtXAxisMax")
#define XmNxrtYAxisMin                   ((char *)"xrtYAxisMin")
#define XmNxrtYAxisMax                   ((char *)"xrtYAxisMax")
#define XmNxrtY2AxisMin                  ((char *)"xrtY2AxisMin")
#define XmNxrtY2AxisMax                  ((char *)"xrtY2AxisMax")
#define XmNxrtXGrid                      ((char *)"xrtXGrid")
#define XmNxrtXMarker                    ((char *)"xrtXMarker")
#define XmNxrtYMarker                    ((char *)"xrtYMarker")
#define XmNxrtXMarkerMethod              ((char *)"xrtXMarkerMethod")
#define XmNxrtXMarkerShow                ((char *)"xrtXMarkerShow")
#define XmNxrtYMarkerShow                ((char *)"xrtYMarkerShow")
#define XmNxrtXTitle                     ((char *)"xrtXTitle")
#define XmNxrtYTitle                     ((char *)"xrtYTitle")
#define XmNxrtY2Title                    ((char *)"xrtY2Title")
#define XmNxrtYTick                      ((char *)"xrtYTick")
#define XmNxrtYNum                       ((char *)"xrtYNum")
#define XmNxrtYTickUseDefault            ((char *)"xrtYTickUseDefault")
#define XmNxrtYNumUseDefault             ((char *)"xrtYNumUseDefault")
#define XmNxrtY2Tick                     ((char *)"xrtY2Tick")
#define XmNxrtY2Num                      ((char *)"xrtY2Num")
#define XmNxrtY2TickUseDefault           ((char *)"xrtY2TickUseDefault")
#define XmNxrtY2NumUseDefault            ((char *)"xrtY2NumUseDefault")
#define XmNxrtYPrecision                 ((char *)"xrtYPrecision")
#define XmNxrtY2Precision                ((char *)"xrtY2Precision")
#define XmNxrtYPrecisionUseDefault       ((char *)"xrtYPrecisionUseDefault")
#define XmNxrtY2PrecisionUseDefault      ((char *)"xrtY2PrecisionUseDefault")
#define XmNxrtYAxisMult                  ((char *)"xrtYAxisMult")
#define XmNxrtYAxisConst                 ((char *)"xrtYAxisConst")
#define XmNxrtYGridDataStyle             ((char *)"xrtYGridDataStyle")
#define XmNxrtYOriginPlacement           ((char *)"xrtYOriginPlacement")
#define XmNxrtYTitleRotation             ((char *)"xrtYTitleRotation")
#define XmNxrtModifyCallback             ((char *)"xrtModifyCallback")
#define XmNxrtResizeCallback             ((char *)"xrtResizeCallback")
#define XmNxrtTransformCallback          ((char *)"xrtTransformCallback")

/* Resource classes: the name with a capital first letter. */
#define XmCXrtAxisBoundingBox            ((char *)"XrtAxisBoundingBox")
#define XmCXrtAxisFont                   ((char *)"XrtAxisFont")
#define XmCXrtBarClusterWidth            ((char *)"XrtBarClusterWidth")
#define XmCXrtBorder                     ((char *)"XrtBorder")
#define XmCXrtBorderWidth                ((char *)"XrtBorderWidth")
#define XmCXrtData                       ((char *)"XrtData")
#define XmCXrtDataStyles                 ((char *)"XrtDataStyles")
#define XmCXrtDoubleBuffer               ((char *)"XrtDoubleBuffer")
#define XmCXrtPosition                   ((char *)"XrtPosition")
#define XmCXrtUseDefault                 ((char *)"XrtUseDefault")
#define XmCXrtDataset                    ((char *)"XrtDataset")
#define XmCXrtSize                       ((char *)"XrtSize")
#define XmCXrtMargin                     ((char *)"XrtMargin")
#define XmCXrtDataStyle                  ((char *)"XrtDataStyle")
#define XmCXrtType                       ((char *)"XrtType")
#define XmCXrtAxisBound                  ((char *)"XrtAxisBound")
#define XmCXrtSpacing                    ((char *)"XrtSpacing")
#define XmCXrtMarker                     ((char *)"XrtMarker")
#define XmCXrtMarkerMethod               ((char *)"XrtMarkerMethod")
#define XmCXrtMarkerShow                 ((char *)"XrtMarkerShow")
#define XmCXrtTitle                      ((char *)"XrtTitle")
#define XmCXrtPrecision                  ((char *)"XrtPrecision")
#define XmCXrtAxisMult                   ((char *)"XrtAxisMult")
#define XmCXrtAxisConst                  ((char *)"XrtAxisConst")
#define XmCXrtOrigin                     ((char *)"XrtOrigin")
#define XmCXrtRotate                     ((char *)"XrtRotate")

/* Call data of xrtResizeCallback, xrtTransformCallback (and of the gear's
 * activate-like lists). */
typedef struct {
    int reason;      /* XRT_REASON_* */
    XEvent *event;   /* the event that caused it, or null */
} XrtAnyCallbackStruct;

/* Call data of xrtModifyCallback: a rubber band starts or ends. */
typedef struct {
    int reason;      /* XRT_REASON_MODIFY_START or XRT_REASON_MODIFY_END */
    XEvent *event;   /* the button press or release */
    Boolean doit;    /* permission flag: False on entry; a start callback
                        that sets it True accepts the band (it is drawn
                        XOR on the window, and the release gives the end
                        call); left False, no band and no end call */
    int x, y;        /* the pointer's pixel position in the widget */
} XrtModifyCallbackStruct;

/* Pixel <-> data mapping (XrtMap, XrtUnmap). */
typedef struct {
    int pix_x, pix_y;   /* pixel position in the widget */
    double x, y;        /* data values on the x axis and the data set's y axis */
    Boolean inside;     /* the pixel lies within the graph area */
} XrtMapResult;

/* Pick (XrtPick): the point nearest to a pixel. */
typedef struct {
    int set;        /* data set of the point, -1 when there is none */
    int point;      /* point index in the set, -1 when there is none */
    int distance;   /* distance in pixels along the focus */
    int dataset;    /* the data object searched (XRT_DATASET1 or 2) */
} XrtPickResult;

/* Mapping uses the layout of the graph's current resources and never reads
 * the data: automatic axis bounds come from the data as it was when last
 * drawn, picked or printed. Pixel to data to pixel is exact; data to pixel
 * rounds to the nearest pixel; both extrapolate linearly outside the plot.
 *
 * Maps the pixel (pix_x, pix_y) to data values on the axes of `dataset`
 * (XRT_DATASET1: x and y, XRT_DATASET2: x and y2). False for a graph that
 * has no axes yet (nothing to map), a bad data set or a null result. */
Boolean XrtMap(Widget graph, int dataset, int pix_x, int pix_y, XrtMapResult *result);

/* Maps data values to the pixel that shows them (result's pix_x, pix_y;
 * values outside the axes give pixels outside the graph area). */
Boolean XrtUnmap(Widget graph, int dataset, double x, double y, XrtMapResult *result);

/* Finds the shown point of `dataset` nearest to the pixel (pix_x, pix_y),
 * measuring along `focus` (XRT_PICK_FOCUS_*), in pixels; hidden sets are
 * skipped. On bars (xrtType XRT_TYPE_BAR) the point is the bar's index and
 * the distance 0 inside the bar. With no point, result->set and
 * result->point are -1. False for a bad argument. */
Boolean XrtPick(Widget graph, int dataset, int pix_x, int pix_y,
                XrtPickResult *result, int focus);

/* Writes the graph as a PostScript page into fp (DSC: %%BoundingBox of
 * the drawing, one page, showpage), drawn from the model whether or not
 * the widget is shown: 72 widget pixels per inch, scaled down uniformly
 * when the graph does not fit inside the margins, times `scale`. The
 * arguments, in order:
 *  graph, fp          the graph widget and the open output stream;
 *  errbuf             the caller's buffer; never written (its size is the
 *                     caller's own);
 *  orientation        1 portrait, 2 landscape;
 *  page_width, page_height  the page in inches (8.5 x 11 for letter);
 *  margin             the margin on every side, inches;
 *  fit                1: the graph keeps its aspect and is centred in the
 *                     printable area; 0: it is placed at the offsets;
 *  x_offset           inches from the left margin (fit 0);
 *  scale              the graph's size relative to the printable area;
 *                     values <= 0 mean 1.0;
 *  y_offset           inches from the bottom margin (fit 0);
 *  rotation           degrees, counter-clockwise (0 = none);
 *  no_header, no_footer, no_legend, no_titles, mono, no_background,
 *  page_frame, reserved   eight flags (0 = the default drawing);
 *  eps                1: an encapsulated page (no showpage);
 *  showpage           1: end the page with showpage;
 *  color              1: colours, 0: grey levels.
 * Returns True on success, False for a bad argument or a write error. */
#define XRT_PS_ERRBUF_SIZE 256
Boolean XrtDrawPS(Widget graph, FILE *fp, char *errbuf, int orientation,
                  double page_width, double page_height, double margin, int fit,
                  double x_offset, double scale, double y_offset, double rotation,
                  int no_header, int no_footer, int no_legend, int no_titles,
                  int mono, int no_background, int page_frame, int reserved,
                  int eps, int showpage, int color);

/* Initialises the class (converters included); XtInitializeWidgetClass
 * does the same. An application calls it once at start-up. */
void XrtGraphInitialize(void);

#ifdef __cplusplus
}
#endif

#endif
