/*
 * PushButton.h: the kit's push button, xmXrtPushButtonWidgetClass (class
 * name "XrtPushButton", a subclass of XmPushButton).
 *
 * It behaves as Motif's push button (label, pixmaps, activateCallback with
 * XmPushButtonCallbackStruct, its arm and activate translations) and is the
 * superclass of the tab button. It adds no resources. An application
 * initialises the class at start-up (XrtPushButtonInitialize or
 * XtInitializeWidgetClass).
 */
#ifndef XRT_PUSHBUTTON_H
#define XRT_PUSHBUTTON_H

#include <Xrt/Gear.h>
#include <Xm/PushB.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass xmXrtPushButtonWidgetClass;
typedef struct _XrtPushButtonClassRec *XrtPushButtonWidgetClass;
typedef struct _XrtPushButtonRec *XrtPushButtonWidget;

#define XrtIsPushButton(w) XtIsSubclass((w), xmXrtPushButtonWidgetClass)

void XrtPushButtonInitialize(void);

#ifdef __cplusplus
}
#endif

#endif
