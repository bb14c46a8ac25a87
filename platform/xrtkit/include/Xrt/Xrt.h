/*
 * Xrt.h: what every class of the graph, table and gear widget kit shares.
 *
 * The kit is a set of Xt widget classes over Motif:
 *
 *   class                        header            class name      superclass
 *   xtXrtGraphWidgetClass        <Xrt/Graph.h>      "XrtGraph"       XmPrimitive
 *   xtXrtTableWidgetClass        <Xrt/Table.h>      "XrtTable"       XmManager
 *   xmXrtToolbarWidgetClass      <Xrt/Toolbar.h>    "XrtToolbar"     XmManager
 *   xmXrtGearComboWidgetClass    <Xrt/GearCombo.h>  "XrtGearCombo"   XmManager
 *   xmXrtTabManagerWidgetClass   <Xrt/TabManager.h> "XrtTabManager"  XmManager
 *   xmXrtPushButtonWidgetClass   <Xrt/PushButton.h> "XrtPushButton"  XmPushButton
 *   xmXrtTabButtonWidgetClass    <Xrt/TabButton.h>  "XrtTabButton"   XrtPushButton
 *
 * Each class has a public header (class pointer, resource names, records,
 * functions) and a private header (class and instance records, for
 * subclasses), in the manner of Motif's own Xm/PushB.h and Xm/PushBP.h.
 *
 * Resources are named by macros XmN<name> (the resource name), XmC<Name>
 * (its class) and XmR<Type> (its representation). The names that the
 * viewer spells ("xrtAxisFont", "xrtTblMode", "xrtGearPosition", ...) are
 * the interface; everything else in the kit is our own and documented here.
 *
 * Conventions that hold for every class:
 *
 *  - Float resources are 4-byte XtRFloat. A float is passed in an XtArgVal
 *    as its bits: XtSetArg(a, XmNxrtXAxisMin, XrtFloatToArgVal(1.5)).
 *    XtGetValues stores 4 bytes, so it is read into a float.
 *  - A float resource left unset reads back as XRT_FLOAT_DEFAULT, the
 *    largest float (bits 0x7F7FFFFF); the widget then picks the value
 *    itself. Any other float, also one just below it (0x7F7FFFEE), counts
 *    as set.
 *  - Callback lists are real XtCallbackList resources (XtRCallback): they
 *    work with XtAddCallback, XtRemoveCallback and XtRemoveAllCallbacks.
 *  - Enumerated resources are stored as int. Each has its own
 *    representation type with a converter from String that takes the
 *    value's name (below) or its number.
 *  - The classes have no default button translations; an application
 *    merges its own (with override) and binds the kit's actions.
 *  - Zero is harmless in every member of a data style and every
 *    enumerated resource: it means "the widget's default".
 *
 * The values below come in two kinds: those the viewer passes or tests
 * (marked "given"), which must keep their numbers, and our own, which fill
 * out each set. The table says where the viewer meets each given value.
 *
 *   value                        number  given  where the viewer meets it
 *   XRT_FLOAT_DEFAULT          0x7F7FFFFF yes   unset float mark
 *   XRTTBL_REASON_SELECT          130    yes    event table select callback
 *   XRTGEAR_REASON_MENU           232    yes    navigation combo box menu callback
 *   XRTGEAR_REASON_PAGE_CHANGING  239    yes    plot tab manager, before a page change
 *   XRTGEAR_REASON_PAGE_CHANGED   240    yes    plot tab manager, after a page change
 *   XRT_REASON_MODIFY_START       500    yes    rubber band start (modify callback)
 *   XRT_REASON_MODIFY_END         501    yes    rubber band end (modify callback)
 *   XRTTBL_VARIABLE             33001    yes    size that follows the contents
 *   XRTTBL_ALL                   -998    yes    all rows / all columns of a context
 *   XRTGEAR_NONE                 -999    yes    combo box: no picked item
 *   XRT_MARKER_METHOD_VALUE         2    yes    marker placed at xrtXMarker/xrtYMarker
 *   XRT_PICK_FOCUS_XY               3    yes    pick by distance in x and y
 *   XRT_DISPLAY_SHOW / _HIDE      1 / 2  yes    panner rectangle shown / hidden
 *   XRT_DATA_ARRAY / _GENERAL     1 / 2  yes    plot data / timeline data
 *   XRTTBL_REPAINT_OFF              2    yes    table repainting suspended
 *   XRTTBL_REPAINT_ON               1    ours   table repainting on (default)
 *   XRTTBL_MODE_LIST                0    yes    event table mode
 *   XRTTBL_SELECT_SINGLE            1    yes    event table selection policy
 *   XRTTBL_BORDER_NONE              0    yes    bar statistics table border
 *   XRTTBL_DISPSB_NEVER             2    yes    bar statistics table scroll bars
 *   XRTTBL_ALIGN_MIDDLE_END         5    yes    bar statistics value column
 *   XRT_BORDER_NONE                 0    yes    panner footer border
 *   XRT_BORDER_3D_OUT               1    yes    timeline graph border
 *   XRT_BORDER_ETCHED_IN            5    yes    timeline graph area border
 *   XRT_ROTATE_90                   2    yes    y axis title rotation
 *   XRT_ORIGIN_MIN                  2    yes    timeline y origin placement
 *   XRT_TYPE_PLOT / XRT_TYPE_BAR  1 / 2  yes    scatter plot / histogram
 *   XRT_DATASET1 / XRT_DATASET2   1 / 2  yes    front dataset, map/pick data set
 *   XRT_LPAT_SOLID, XRT_FPAT_SOLID  2    yes    data styles
 *   XRT_POINT_DOT .. XRT_POINT_STAR 2..6 yes    timeline point shapes
 *   XRT_POINT_BOX                   3    yes    marker style point
 *   XRTGEAR_ARROW_WITH_UNDERBAR     2    yes    navigation combo box arrow
 *   XRTGEAR_ATTACH_NONE             1    yes    plot tab manager page policy
 *   XRTGEAR_POSITION_LAST          -1    yes    toolbar position default: append
 *   XRT_LPAT_NONE, XRT_FPAT_NONE    1    ours   "none" patterns
 *   XRT_POINT_NONE                  1    ours   no point shape
 */
#ifndef XRT_XRT_H
#define XRT_XRT_H

#include <stdio.h>
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- floats ---------------------------------------------------------- */

/* The mark of a float resource left to its default: the largest float. */
#define XRT_FLOAT_DEFAULT_BITS 0x7F7FFFFFu
#define XRT_FLOAT_DEFAULT      3.40282347e+38F

/* The argument word that carries a float resource's value: the 32-bit
 * float's bits in the low word (the form Xt copies into a 4-byte
 * resource). The double is narrowed to float first. */
XtArgVal XrtFloatToArgVal(double value);

/* True when f is exactly the default mark (compared by bits). */
Boolean XrtFloatIsDefault(float f);

/* ---- callback reasons -------------------------------------------------- */

enum {
    XRT_REASON_RESIZE = 600,          /* ours: xrtResizeCallback */
    XRT_REASON_TRANSFORM = 601,       /* ours: xrtTransformCallback */
    XRTTBL_REASON_SELECT = 130,       /* table: a cell was chosen */
    XRTGEAR_REASON_ACTIVATE = 231,    /* ours: push or tab button activated */
    XRTGEAR_REASON_MENU = 232,        /* combo box: an item of the list chosen */
    XRTGEAR_REASON_PAGE_CHANGING = 239, /* tab manager: before the page changes */
    XRTGEAR_REASON_PAGE_CHANGED = 240,  /* tab manager: after the page changed */
    XRT_REASON_MODIFY_START = 500,    /* graph: rubber band starts */
    XRT_REASON_MODIFY_END = 501       /* graph: rubber band ends */
};

/* ---- enumerated values of the graph -------------------------------------
 * Representation types and their names (converter texts) are in brackets.
 */

/* Borders [XmRXrtBorder]: "BorderNone", "Border3dOut", "Border3dIn",
 * "BorderShadowOut", "BorderShadowIn", "BorderEtchedIn", "BorderEtchedOut",
 * "BorderPlain". */
enum {
    XRT_BORDER_NONE = 0,
    XRT_BORDER_3D_OUT = 1,
    XRT_BORDER_3D_IN = 2,
    XRT_BORDER_SHADOW_OUT = 3,
    XRT_BORDER_SHADOW_IN = 4,
    XRT_BORDER_ETCHED_IN = 5,
    XRT_BORDER_ETCHED_OUT = 6,
    XRT_BORDER_PLAIN = 7
};

/* Chart type [XmRXrtType]: "TypePlot" (points and lines), "TypeBar" (bars
 * from the axis to each point; the histogram). 0 means TypePlot. */
enum { XRT_TYPE_PLOT = 1, XRT_TYPE_BAR = 2 };

/* Data objects of a graph [XmRXrtDataset]: "Dataset1" (xrtData),
 * "Dataset2" (xrtData2). Also the data-set argument of XrtMap, XrtUnmap and
 * XrtPick (the y axis of Dataset1, the y2 axis of Dataset2). */
enum { XRT_DATASET1 = 1, XRT_DATASET2 = 2 };

/* Text rotation [XmRXrtRotate]: "RotateNone", "Rotate90" (reads bottom to
 * top), "Rotate270" (top to bottom). 0 means RotateNone. */
enum { XRT_ROTATE_NONE = 1, XRT_ROTATE_90 = 2, XRT_ROTATE_270 = 3 };

/* Where the other axis crosses an axis [XmRXrtOrigin]: "OriginAuto",
 * "OriginMin", "OriginMax", "OriginZero". 0 means OriginAuto. */
enum {
    XRT_ORIGIN_AUTO = 1,
    XRT_ORIGIN_MIN = 2,
    XRT_ORIGIN_MAX = 3,
    XRT_ORIGIN_ZERO = 4
};

/* How a marker is placed [XmRXrtMarkerMethod]: "MarkerNone" (not shown),
 * "MarkerValue" (at the value of xrtXMarker / xrtYMarker). */
enum { XRT_MARKER_METHOD_NONE = 1, XRT_MARKER_METHOD_VALUE = 2 };

/* Pick focus (XrtPick): by distance along x, along y, or in the plane. */
enum { XRT_PICK_FOCUS_X = 1, XRT_PICK_FOCUS_Y = 2, XRT_PICK_FOCUS_XY = 3 };

/* Data-set display values (XrtDataSetDisplay). */
enum { XRT_DISPLAY_SHOW = 1, XRT_DISPLAY_HIDE = 2 };

/* Kinds of data object (XrtDataCreate): ARRAY, every set shares the x
 * values of set 0; GENERAL, every set has its own x and y values and its
 * own number of points. */
enum { XRT_DATA_ARRAY = 1, XRT_DATA_GENERAL = 2 };

/* ---- data styles --------------------------------------------------------
 * One data style says how one data set is drawn. Text form (converter
 * "XrtDataStyle"): a parenthesised list of seven fields,
 *     (lpat fpat "colour" width point "pcolour" psize)
 * for example (LpatSolid FpatSolid "grey" 1 PointNone "white" 0). The
 * "XrtDataStyles" converter takes a parenthesised list of such lists:
 *     ((LpatSolid FpatSolid "black" 3 PointBox "black" 3))
 * Names may be given as numbers too; colours are X colour names.
 */

/* Line patterns: "LpatNone", "LpatSolid", "LpatLongDash", "LpatDotted",
 * "LpatShortDash", "LpatLongShortLongDash", "LpatDotDash". */
enum {
    XRT_LPAT_NONE = 1,
    XRT_LPAT_SOLID = 2,
    XRT_LPAT_LONG_DASH = 3,
    XRT_LPAT_DOTTED = 4,
    XRT_LPAT_SHORT_DASH = 5,
    XRT_LPAT_LSL_DASH = 6,
    XRT_LPAT_DASH_DOT = 7
};

/* Fill patterns (bars): "FpatNone", "FpatSolid", "FpatHorizStripe",
 * "FpatVertStripe", "FpatCrossHatch". */
enum {
    XRT_FPAT_NONE = 1,
    XRT_FPAT_SOLID = 2,
    XRT_FPAT_HORIZ_STRIPE = 3,
    XRT_FPAT_VERT_STRIPE = 4,
    XRT_FPAT_CROSS_HATCH = 5
};

/* Point shapes: "PointNone", "PointDot", "PointBox", "PointTri",
 * "PointDiamond", "PointStar", "PointCross", "PointCircle". */
enum {
    XRT_POINT_NONE = 1,
    XRT_POINT_DOT = 2,
    XRT_POINT_BOX = 3,
    XRT_POINT_TRI = 4,
    XRT_POINT_DIAMOND = 5,
    XRT_POINT_STAR = 6,
    XRT_POINT_CROSS = 7,
    XRT_POINT_CIRCLE = 8
};

/* One data style. Members left 0 (or null) take the widget's default:
 * pattern 0 = none, colour null = the widget's foreground, width 0 = no
 * line, point 0 = none, size 0 = no point. The last two members are free
 * for the application (the kit ignores them). Colour names are copied by
 * the widget when the style is set. A style made by XrtDataStyleCopy or
 * the parsers owns its names (free it with XrtDataStyleFree); a style or
 * array that the converters yield (XtConvertAndStore to "XrtDataStyle" or
 * "XrtDataStyles") belongs to the toolkit's conversion cache, which gives
 * the same value for the same text again: never free it. */
typedef struct XrtDataStyle {
    int lpat;            /* line pattern XRT_LPAT_* */
    int fpat;            /* fill pattern XRT_FPAT_* (bars) */
    const char *color;   /* line and fill colour name */
    int width;           /* line width in pixels */
    int point;           /* point shape XRT_POINT_* */
    const char *pcolor;  /* point colour name */
    int psize;           /* point size in pixels */
    int res1;            /* free; the kit ignores it */
    XtPointer res2;      /* free; the kit ignores it */
} XrtDataStyle;

/* A deep copy (names copied) in new memory; null for a null style. */
XrtDataStyle *XrtDataStyleCopy(const XrtDataStyle *style);
/* Frees a style made by XrtDataStyleCopy or a converter. */
void XrtDataStyleFree(XrtDataStyle *style);
/* A deep copy of a null-terminated array of styles: a new null-terminated
 * array of new styles (the "style duplication" of an application that
 * derives one set of styles from another). Null for a null array. */
XrtDataStyle **XrtDataStylesCopy(XrtDataStyle *const *styles);
/* Frees an array made by XrtDataStylesCopy or the converter, styles too. */
void XrtDataStylesFree(XrtDataStyle **styles);
/* Number of styles before the terminating null. */
int XrtDataStylesCount(XrtDataStyle *const *styles);

/* Text to style, as the converters read it. XrtParseDataStyle fills *out
 * (names newly allocated) and returns True, or returns False for bad text
 * (then *out is untouched). XrtParseDataStyles returns a new
 * null-terminated array, or null for bad text or an empty list. */
Boolean XrtParseDataStyle(const char *text, XrtDataStyle *out);
XrtDataStyle **XrtParseDataStyles(const char *text);

/* ---- data objects -------------------------------------------------------
 * A data object holds the points a graph shows: a number of sets, each a
 * number of points with x and y values (single-precision floats) and a
 * display value. The graph keeps the pointer it is given in xrtData or
 * xrtData2 and reads the object when it draws, so the object must live as
 * long as it is set; after changing points, set the resource again (also
 * with the same pointer) so that the graph redraws.
 */
typedef struct XrtData XrtData;

/* The y value of a hole: a point that is not drawn. */
#define XRT_HUGE_VAL XRT_FLOAT_DEFAULT

/* A new data object of the kind (XRT_DATA_ARRAY or XRT_DATA_GENERAL) with
 * nsets sets of npoints points each, all values 0 and every set shown.
 * Null for a bad kind or a negative count. */
XrtData *XrtDataCreate(int kind, int nsets, int npoints);
void XrtDataDestroy(XrtData *data);
int XrtDataKind(const XrtData *data);
int XrtDataNSets(const XrtData *data);
/* Points of a set (of set 0 for an array object); 0 for a bad set. */
int XrtDataNPoints(const XrtData *data, int set);
/* Changes the number of points of a set (of every set for an array
 * object); new points are 0. False for a bad set or a negative count. */
Boolean XrtDataSetNPoints(XrtData *data, int set, int npoints);
/* Copies n values into set `set` from point `first` on; the set grows to
 * hold them. For an array object, the x values are set 0's, shared. */
Boolean XrtDataSetXValues(XrtData *data, int set, int first, int n, const float *x);
Boolean XrtDataSetYValues(XrtData *data, int set, int first, int n, const float *y);
/* One point; the getters give XRT_HUGE_VAL outside the data. */
Boolean XrtDataSetPoint(XrtData *data, int set, int point, float x, float y);
float XrtDataGetX(const XrtData *data, int set, int point);
float XrtDataGetY(const XrtData *data, int set, int point);
/* Shows or hides a set (XRT_DISPLAY_SHOW / XRT_DISPLAY_HIDE). The name and
 * order of arguments are those the viewer calls. */
Boolean XrtDataSetDisplay(XrtData *data, int set, int display);
int XrtDataGetDisplay(const XrtData *data, int set);

/* ---- representation types shared by the classes ------------------------ */

#define XmRXrtFloat         XtRFloat
#define XmRXrtDataStyle     ((char *)"XrtDataStyle")
#define XmRXrtDataStyles    ((char *)"XrtDataStyles")
#define XmRXrtData          ((char *)"XrtData")
#define XmRXrtBorder        ((char *)"XrtBorder")
#define XmRXrtType          ((char *)"XrtType")
#define XmRXrtDataset       ((char *)"XrtDataset")
#define XmRXrtRotate        ((char *)"XrtRotate")
#define XmRXrtOrigin        ((char *)"XrtOrigin")
#define XmRXrtMarkerMethod  ((char *)"XrtMarkerMethod")

#ifdef __cplusplus
}
#endif

#endif
