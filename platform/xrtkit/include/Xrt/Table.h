/*
 * Table.h: the table widget, xtXrtTableWidgetClass (class name "XrtTable",
 * a subclass of XmManager).
 *
 * A table shows rows x columns of text cells under a row of column labels,
 * scrolled by two scroll bars of its own. Cell attributes (value, size,
 * alignment, border, font, editable, traversable) are set through a
 * context: first xrtTblContext names the cells (a row and a column, each a
 * number or XRTTBL_ALL), then the ...Context resources that follow it in
 * the same XtSetValues argument list apply to those cells. Arguments are
 * applied in the order given. At creation the context is all cells
 * (XRTTBL_ALL, XRTTBL_ALL), so ...Context resources given there set the
 * table's default. XtGetValues of a ...Context resource reads the value
 * that holds at the current context: of the settings of (row, column),
 * (all rows, column), (row, all columns) and (all, all) that cover it, the
 * one made last, else the default.
 *
 * Internal children (fixed names, seen in widget trees and resource
 * paths): "horizScrollBar" and "vertScrollBar", both XmScrollBar.
 *
 * Resources (besides XmManager's):
 *
 *  name                           type               default
 *  xrtTblAllowCellResize          Boolean            True
 *  xrtTblAllowResize              Boolean            True
 *  xrtTblColumnLabels             String*            null; null-terminated, copied
 *  xrtTblContext                  XrtTblContext*     all cells; the record is copied
 *  xrtTblDisplayHorizScrollBar    XrtTblDispSb       XRTTBL_DISPSB_AS_NEEDED
 *  xrtTblDisplayVertScrollBar     XrtTblDispSb       XRTTBL_DISPSB_AS_NEEDED
 *  xrtTblMode                     XrtTblMode         XRTTBL_MODE_TABLE
 *  xrtTblNumColumns               int                1
 *  xrtTblNumRows                  int                1
 *  xrtTblRepaint                  int                XRTTBL_REPAINT_ON
 *  xrtTblSelectionPolicy          XrtTblSelectPolicy XRTTBL_SELECT_NONE
 *  xrtTblTrackCursor              Boolean            True
 *  xrtTblVisibleColumns           int                0 (all that fit)
 *  xrtTblVisibleRows              int                0 (all that fit)
 *  xrtTblSelectCallback           XtCallbackList     XrtTblSelectCallbackStruct
 *  per cell, through the context:
 *  xrtTblAlignmentContext         XrtTblAlignment    XRTTBL_ALIGN_MIDDLE_BEGIN
 *  xrtTblBorderTypeContext        XrtTblBorder       XRTTBL_BORDER_ETCHED_IN
 *  xrtTblCellValueContext         String             null (copied)
 *  xrtTblCharWidthContext         int                10 (characters; the column)
 *  xrtTblEditableContext          Boolean            True
 *  xrtTblFontListContext          XmFontList         null (the kit's font)
 *  xrtTblPixelHeightContext       int                XRTTBL_VARIABLE (the row)
 *  xrtTblPixelWidthContext        int                unset: from xrtTblCharWidthContext
 *                                                    (XtGetValues gives the pixels);
 *                                                    XRTTBL_VARIABLE follows the
 *                                                    contents; XRTTBL_HIDDEN (0) hides
 *  xrtTblTraversableContext       Boolean            True
 *
 * Widths are column attributes and heights row attributes: a width set in
 * any context of a column applies to the whole column. A width of 0 set
 * explicitly hides the column (XRTTBL_HIDDEN); unset, it comes from the
 * char width.
 *
 * Repainting: while xrtTblRepaint is XRTTBL_REPAINT_OFF the table changes
 * its contents without drawing; setting it back redraws once.
 */
#ifndef XRT_TABLE_H
#define XRT_TABLE_H

#include <Xrt/Xrt.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass xtXrtTableWidgetClass;
typedef struct _XrtTableClassRec *XrtTableWidgetClass;
typedef struct _XrtTableRec *XrtTableWidget;

#define XrtIsTable(w) XtIsSubclass((w), xtXrtTableWidgetClass)

/* Context rows and columns. */
#define XRTTBL_ALL      (-998)   /* every row / every column */
#define XRTTBL_LABEL    (-1)     /* the column-label row */

/* Sizes. */
#define XRTTBL_VARIABLE 33001    /* follows the contents */
#define XRTTBL_HIDDEN   0        /* a pixel width of 0: hidden */

/* Repaint values. */
enum { XRTTBL_REPAINT_ON = 1, XRTTBL_REPAINT_OFF = 2 };

/* Modes [XmRXrtTblMode]: "mode_list" (a list of records: selection is by
 * row), "mode_table" (a grid: selection is by cell). */
enum { XRTTBL_MODE_LIST = 0, XRTTBL_MODE_TABLE = 1 };

/* Selection policies [XmRXrtTblSelectPolicy]: "select_none",
 * "select_single", "select_range", "select_multirange". */
enum {
    XRTTBL_SELECT_NONE = 0,
    XRTTBL_SELECT_SINGLE = 1,
    XRTTBL_SELECT_RANGE = 2,
    XRTTBL_SELECT_MULTIRANGE = 3
};

/* Scroll bar display [XmRXrtTblDispSb]: "dispsb_as_needed",
 * "dispsb_always", "dispsb_never". */
enum {
    XRTTBL_DISPSB_AS_NEEDED = 0,
    XRTTBL_DISPSB_ALWAYS = 1,
    XRTTBL_DISPSB_NEVER = 2
};

/* Cell borders [XmRXrtTblBorder]: "border_none", "border_in",
 * "border_out", "border_etched_in", "border_etched_out", "border_plain". */
enum {
    XRTTBL_BORDER_NONE = 0,
    XRTTBL_BORDER_IN = 1,
    XRTTBL_BORDER_OUT = 2,
    XRTTBL_BORDER_ETCHED_IN = 3,
    XRTTBL_BORDER_ETCHED_OUT = 4,
    XRTTBL_BORDER_PLAIN = 5
};

/* Alignment in a cell [XmRXrtTblAlignment]: vertical (top, middle, bottom)
 * times horizontal (begin, center, end): "top_begin" 0 ... "bottom_end" 8.
 * A number n is vertical n / 3, horizontal n % 3. */
enum {
    XRTTBL_ALIGN_TOP_BEGIN = 0,
    XRTTBL_ALIGN_TOP_CENTER = 1,
    XRTTBL_ALIGN_TOP_END = 2,
    XRTTBL_ALIGN_MIDDLE_BEGIN = 3,
    XRTTBL_ALIGN_MIDDLE_CENTER = 4,
    XRTTBL_ALIGN_MIDDLE_END = 5,
    XRTTBL_ALIGN_BOTTOM_BEGIN = 6,
    XRTTBL_ALIGN_BOTTOM_CENTER = 7,
    XRTTBL_ALIGN_BOTTOM_END = 8
};

/* A context: the cells the ...Context resources apply to. */
typedef struct {
    int row;      /* a row, XRTTBL_ALL or XRTTBL_LABEL */
    int column;   /* a column or XRTTBL_ALL */
} XrtTblContext;

/* Call data of xrtTblSelectCallback. */
typedef struct {
    int reason;      /* XRTTBL_REASON_SELECT */
    XEvent *event;   /* the button event, or null */
    int row;         /* the chosen row (-1 for the label row) */
    int column;      /* the chosen column */
} XrtTblSelectCallbackStruct;

/* Resource names. */
#define XmNxrtTblAllowCellResize         ((char *)"xrtTblAllowCellResize")
#define XmNxrtTblAllowResize             ((char *)"xrtTblAllowResize")
#define XmNxrtTblColumnLabels            ((char *)"xrtTblColumnLabels")
#define XmNxrtTblContext                 ((char *)"xrtTblContext")
#define XmNxrtTblDisplayHorizScrollBar   ((char *)"xrtTblDisplayHorizScrollBar")
#define XmNxrtTblDisplayVertScrollBar    ((char *)"xrtTblDisplayVertScrollBar")
#define XmNxrtTblMode                    ((char *)"xrtTblMode")
#define XmNxrtTblNumColumns              ((char *)"xrtTblNumColumns")
#define XmNxrtTblNumRows                 ((char *)"xrtTblNumRows")
#define XmNxrtTblRepaint                 ((char *)"xrtTblRepaint")
#define XmNxrtTblSelectionPolicy         ((char *)"xrtTblSelectionPolicy")
#define XmNxrtTblTrackCursor             ((char *)"xrtTblTrackCursor")
#define XmNxrtTblVisibleColumns          ((char *)"xrtTblVisibleColumns")
#define XmNxrtTblVisibleRows             ((char *)"xrtTblVisibleRows")
#define XmNxrtTblSelectCallback          ((char *)"xrtTblSelectCallback")
#define XmNxrtTblAlignmentContext        ((char *)"xrtTblAlignmentContext")
#define XmNxrtTblBorderTypeContext       ((char *)"xrtTblBorderTypeContext")
#define XmNxrtTblCellValueContext        ((char *)"xrtTblCellValueContext")
#define XmNxrtTblCharWidthContext        ((char *)"xrtTblCharWidthContext")
#define XmNxrtTblEditableContext         ((char *)"xrtTblEditableContext")
#define XmNxrtTblFontListContext         ((char *)"xrtTblFontListContext")
#define XmNxrtTblPixelHeightContext      ((char *)"xrtTblPixelHeightContext")
#define XmNxrtTblPixelWidthContext       ((char *)"xrtTblPixelWidthContext")
#define XmNxrtTblTraversableContext      ((char *)"xrtTblTraversableContext")

/* Resource classes. */
#define XmCXrtTblAllowResize             ((char *)"XrtTblAllowResize")
#define XmCXrtTblColumnLabels            ((char *)"XrtTblColumnLabels")
#define XmCXrtTblContext                 ((char *)"XrtTblContext")
#define XmCXrtTblDisplayScrollBar        ((char *)"XrtTblDisplayScrollBar")
#define XmCXrtTblMode                    ((char *)"XrtTblMode")
#define XmCXrtTblNumColumns              ((char *)"XrtTblNumColumns")
#define XmCXrtTblNumRows                 ((char *)"XrtTblNumRows")
#define XmCXrtTblRepaint                 ((char *)"XrtTblRepaint")
#define XmCXrtTblSelectionPolicy         ((char *)"XrtTblSelectionPolicy")
#define XmCXrtTblTrackCursor             ((char *)"XrtTblTrackCursor")
#define XmCXrtTblVisibleColumns          ((char *)"XrtTblVisibleColumns")
#define XmCXrtTblVisibleRows             ((char *)"XrtTblVisibleRows")
#define XmCXrtTblAlignment               ((char *)"XrtTblAlignment")
#define XmCXrtTblBorderType              ((char *)"XrtTblBorderType")
#define XmCXrtTblCellValue               ((char *)"XrtTblCellValue")
#define XmCXrtTblCharWidth               ((char *)"XrtTblCharWidth")
#define XmCXrtTblEditable                ((char *)"XrtTblEditable")
#define XmCXrtTblFontList                ((char *)"XrtTblFontList")
#define XmCXrtTblPixelHeight             ((char *)"XrtTblPixelHeight")
#define XmCXrtTblPixelWidth              ((char *)"XrtTblPixelWidth")
#define XmCXrtTblTraversable             ((char *)"XrtTblTraversable")

/* Representation types. */
#define XmRXrtTblContext                 ((char *)"XrtTblContext")
#define XmRXrtTblMode                    ((char *)"XrtTblMode")
#define XmRXrtTblSelectPolicy            ((char *)"XrtTblSelectPolicy")
#define XmRXrtTblDispSb                  ((char *)"XrtTblDispSb")
#define XmRXrtTblBorder                  ((char *)"XrtTblBorder")
#define XmRXrtTblAlignment               ((char *)"XrtTblAlignment")
#define XmRXrtTblStringArray             ((char *)"XrtTblStringArray")

/* Inserts num_rows rows before row `position` (position = the number of
 * rows appends them). values holds num_values cell texts, row by row
 * (xrtTblNumColumns per row, in reading order; cells past the last value
 * stay empty); null values make empty rows. The texts are copied. False
 * for a bad position or count. xrtTblNumRows grows by num_rows. */
Boolean XrtTblAddRows(Widget table, int position, int num_rows,
                      String *values, int num_values);

/* Deletes num_rows rows from row `position` on (cut at the last row).
 * False for a bad position or a negative count. */
Boolean XrtTblDeleteRows(Widget table, int position, int num_rows);

/* Scrolls the table so that the cell (row, column) is in view; XRTTBL_ALL
 * as row or column leaves that direction alone. */
Boolean XrtTblMakeCellVisible(Widget table, int row, int column);

/* The text of cell (row, column), or null: the table's own copy. */
String XrtTblGetCellValue(Widget table, int row, int column);

/* The rectangle of cell (row, column) in the table's window, row
 * XRTTBL_LABEL for the column label; False when the cell is not in view
 * (scrolled away, hidden, or past the table). */
Boolean XrtTblGetCellRect(Widget table, int row, int column, XRectangle *rect);

/* Behaviour of the table, besides the resources above:
 * - A cell value set for a cell past the table grows the table to hold it
 *   (xrtTblNumRows and xrtTblNumColumns follow); no other context resource
 *   grows it: its settings for rows or columns not there yet are kept and
 *   apply once they exist. XRTTBL_ALL covers rows and columns added later;
 *   of the settings that cover a cell the one made last holds. A cell
 *   value is a cell's own: set for XRTTBL_ALL it fills the cells there are.
 * - The context stays as last set, across XtSetValues calls, until set
 *   again.
 * - A table with xrtTblVisibleRows or xrtTblVisibleColumns set asks its
 *   parent for its preferred size (those rows and columns at their current
 *   heights and widths, the label row, the scroll bars shown) whenever it
 *   changes; otherwise it takes the size it is given.
 * - xrtTblRepaint reads back the value last set. While it is
 *   XRTTBL_REPAINT_OFF the calls and settings change the contents and
 *   move the scroll bars but draw nothing; setting any other value from
 *   XRTTBL_REPAINT_OFF repaints once.
 * - Button 1 released over a cell calls xrtTblSelectCallback (row -1 for
 *   the label row); with a selection policy other than XRTTBL_SELECT_NONE
 *   the row is highlighted (the cell, in XRTTBL_MODE_TABLE).
 * - Stored and read back only: xrtTblAllowCellResize, xrtTblAllowResize,
 *   xrtTblTrackCursor, xrtTblEditableContext, xrtTblTraversableContext
 *   (the table has no cell editing, keyboard traversal, resizing by the
 *   user or cursor tracking).
 */

#ifdef __cplusplus
}
#endif

#endif
