/*
 * TabButtonP.h: class and instance records of the tab button.
 */
#ifndef XRT_TABBUTTONP_H
#define XRT_TABBUTTONP_H

#include <Xrt/TabButton.h>
#include <Xrt/PushButtonP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Extends both push button records by one part at the end, so that code written for Core, Motif's
   push button or the kit's own works on a tab button through the same pointer. */
typedef struct {
    XtPointer extension;
} XrtTabButtonClassPart;

typedef struct _XrtTabButtonClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    XmLabelClassPart label_class;
    XmPushButtonClassPart pushbutton_class;
    XrtPushButtonClassPart xrt_pushbutton_class;
    XrtTabButtonClassPart tab_button_class;
} XrtTabButtonClassRec;

extern XrtTabButtonClassRec xrtTabButtonClassRec;

typedef struct {
    Widget page_widget;
    int page_number;
    Boolean active;      /* private: drawn as the active tab */
} XrtTabButtonPart;

/* The parts before tab_button must match XrtPushButtonRec in type and order. A field added to
   XrtPushButtonPart moves tab_button, so units using either record must be rebuilt together. */
typedef struct _XrtTabButtonRec {
    CorePart core;
    XmPrimitivePart primitive;
    XmLabelPart label;
    XmPushButtonPart pushbutton;
    XrtPushButtonPart xrt_pushbutton;
    XrtTabButtonPart tab_button;
} XrtTabButtonRec;

#ifdef __cplusplus
}
#endif

#endif
