/*
 * ToolbarP.h: class, instance and constraint records of the toolbar.
 */
#ifndef XRT_TOOLBARP_H
#define XRT_TOOLBARP_H

#include <Xrt/Toolbar.h>
#include <Xm/ManagerP.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    XtPointer extension;
} XrtToolbarClassPart;

typedef struct _XrtToolbarClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XrtToolbarClassPart toolbar_class;
} XrtToolbarClassRec;

extern XrtToolbarClassRec xrtToolbarClassRec;

typedef struct {
    Dimension margin_width, margin_height;
    Dimension spacing;
    /* Private: the children in the toolbar's order (the composite's own
     * list keeps creation order). */
    WidgetList order;
    Cardinal num_order, order_size;
} XrtToolbarPart;

typedef struct _XrtToolbarRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XrtToolbarPart toolbar;
} XrtToolbarRec;

typedef struct {
    int position;    /* xrtGearPosition */
} XrtToolbarConstraintPart;

typedef struct _XrtToolbarConstraintRec {
    XmManagerConstraintPart manager;
    XrtToolbarConstraintPart toolbar;
} XrtToolbarConstraintRec, *XrtToolbarConstraint;

#ifdef __cplusplus
}
#endif

#endif
