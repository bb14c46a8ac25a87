/*
 * TabManagerP.h: class and instance records of the tab manager.
 */
#ifndef XRT_TABMANAGERP_H
#define XRT_TABMANAGERP_H

#include <Xrt/TabManager.h>
#include <Xm/ManagerP.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    XtPointer extension;
} XrtTabManagerClassPart;

typedef struct _XrtTabManagerClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XrtTabManagerClassPart tab_manager_class;
} XrtTabManagerClassRec;

extern XrtTabManagerClassRec xrtTabManagerClassRec;

typedef struct {
    /* Resources. */
    Widget active_tab;
    Widget active_page;
    int page_attach_policy;
    XtCallbackList page_callback;
    Dimension margin_width, margin_height;

    /* Private state. */
    Dimension tab_height;       /* height of the row of tabs */
    Boolean in_change;          /* a page change is under way */
} XrtTabManagerPart;

typedef struct _XrtTabManagerRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XrtTabManagerPart tab_manager;
} XrtTabManagerRec;

/* Makes `tab` the active tab, with the two page callbacks; `event` goes
 * into their call data. Used by the tab button's activation. */
void _XrtTabManagerActivate(Widget manager, Widget tab, XEvent *event);

#ifdef __cplusplus
}
#endif

#endif
