/*
 * TabButton.h: the tab of a tab manager, xmXrtTabButtonWidgetClass (class
 * name "XrtTabButton", a subclass of the kit's push button).
 *
 * A tab button is a child of a tab manager and names the page it shows.
 * Activating it (button 1, or the activate action) makes it the manager's
 * active tab; its activateCallback runs after that. Several tabs may name
 * the same page. It is drawn as a push button; the tab manager sets the
 * active tab two pixels taller than the others, reaching down to the page.
 *
 * Resources (besides XmPushButton's):
 *  name                  type     default
 *  xrtGearPageWidget     Widget   null (a child of the same tab manager)
 *  xrtGearPageNumber     int      0
 */
#ifndef XRT_TABBUTTON_H
#define XRT_TABBUTTON_H

#include <Xrt/PushButton.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass xmXrtTabButtonWidgetClass;
typedef struct _XrtTabButtonClassRec *XrtTabButtonWidgetClass;
typedef struct _XrtTabButtonRec *XrtTabButtonWidget;

#define XrtIsTabButton(w) XtIsSubclass((w), xmXrtTabButtonWidgetClass)

#ifdef __cplusplus
}
#endif

#endif
