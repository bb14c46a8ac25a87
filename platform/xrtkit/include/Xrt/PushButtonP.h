/*
 * PushButtonP.h: class and instance records of the kit's push button.
 */
#ifndef XRT_PUSHBUTTONP_H
#define XRT_PUSHBUTTONP_H

#include <Xrt/PushButton.h>
#include <Xm/PushBP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Lays out the class and instance records in the form the Xt Intrinsics expect: superclass parts
   from Core downwards, this widget's own part last. A pointer to either record can therefore also
   be read as the record of a superclass. */
typedef struct {
    XtPointer extension;
} XrtPushButtonClassPart;

typedef struct _XrtPushButtonClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    XmLabelClassPart label_class;
    XmPushButtonClassPart pushbutton_class;
    XrtPushButtonClassPart xrt_pushbutton_class;
} XrtPushButtonClassRec;

extern XrtPushButtonClassRec xrtPushButtonClassRec;

typedef struct {
    /* C requires a struct to have a member, so this int keeps the part declarable. */
    int unused;   /* no resources of its own yet */
} XrtPushButtonPart;

typedef struct _XrtPushButtonRec {
    CorePart core;
    XmPrimitivePart primitive;
    XmLabelPart label;
    XmPushButtonPart pushbutton;
    XrtPushButtonPart xrt_pushbutton;
} XrtPushButtonRec;

#ifdef __cplusplus
}
#endif

#endif
