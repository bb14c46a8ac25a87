/*
 * TableP.h: class and instance records of the table widget.
 *
 * The cells and their attributes (values, sizes per row and column, the
 * context settings) live in a plain C++ model in the kit's source folder
 * (table_model.h), kept behind `model`.
 */
#ifndef XRT_TABLEP_H
#define XRT_TABLEP_H

#include <Xrt/Table.h>
#include <Xm/ManagerP.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    XtPointer extension;
} XrtTableClassPart;

typedef struct _XrtTableClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XrtTableClassPart table_class;
} XrtTableClassRec;

extern XrtTableClassRec xrtTableClassRec;

typedef struct {
    /* Resources. */
    Boolean allow_cell_resize;
    Boolean allow_resize;
    String *column_labels;          /* the widget's copy, null-terminated */
    XrtTblContext *context_arg;     /* scratch for the argument; see context */
    int display_horiz_sb;
    int display_vert_sb;
    int mode;
    int num_columns;
    int num_rows;
    int repaint;
    int selection_policy;
    Boolean track_cursor;
    int visible_columns;
    int visible_rows;
    XtCallbackList select_callback;
    /* Scratch fields of the context resources: they carry the argument
     * into set_values and the answer out of get_values_hook. */
    int ctx_alignment;
    int ctx_border_type;
    String ctx_cell_value;
    int ctx_char_width;
    Boolean ctx_editable;
    XmFontList ctx_font_list;
    int ctx_pixel_height;
    int ctx_pixel_width;
    Boolean ctx_traversable;

    /* Private state. */
    XrtTblContext context;          /* the current context */
    struct XrtTblModel *model;      /* cells and attributes */
    Widget horiz_sb, vert_sb;       /* "horizScrollBar", "vertScrollBar" */
    XFontStruct *font;              /* the default font drawn with */
    Boolean own_font;
    GC gc;
    int top_row, left_column;       /* the first row and column in view */
    Boolean redraw_pending;
} XrtTablePart;

typedef struct _XrtTableRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XrtTablePart table;
} XrtTableRec;

#ifdef __cplusplus
}
#endif

#endif
