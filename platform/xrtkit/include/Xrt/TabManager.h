/*
 * TabManager.h: the tab manager, xmXrtTabManagerWidgetClass (class name
 * "XrtTabManager", a subclass of XmManager).
 *
 * Its children are tab buttons (xmXrtTabButtonWidgetClass), laid out in one
 * row along the top, and pages (any other widget), each filling the area
 * under the tabs. One tab is active, and the page it names is the only one
 * mapped: every other page stays managed and is unmapped. The first tab
 * button added becomes the active tab at once, also while it is
 * insensitive and although pages may have been added before it. Choosing
 * another tab (activating it, or setting xrtGearActiveTabWidget) calls
 * xrtGearPageCallback with XRTGEAR_REASON_PAGE_CHANGING, switches the
 * mapped page and calls it again with XRTGEAR_REASON_PAGE_CHANGED.
 * Choosing the active tab again calls nothing.
 *
 * Resources (besides XmManager's):
 *  name                      type                 default
 *  xrtGearActiveTabWidget    Widget               the first tab button
 *  xrtGearActivePageWidget   Widget               the active tab's page
 *                                                 (setting it activates the
 *                                                 first tab naming that page)
 *  xrtGearPageAttachPolicy   XrtGearAttachPolicy  XRTGEAR_ATTACH_ALL
 *  xrtGearPageCallback       XtCallbackList       XrtGearPageCallbackStruct
 *  marginWidth, marginHeight Dimension            2, 2 (around the pages)
 */
#ifndef XRT_TABMANAGER_H
#define XRT_TABMANAGER_H

#include <Xrt/TabButton.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass xmXrtTabManagerWidgetClass;
typedef struct _XrtTabManagerClassRec *XrtTabManagerWidgetClass;
typedef struct _XrtTabManagerRec *XrtTabManagerWidget;

#define XrtIsTabManager(w) XtIsSubclass((w), xmXrtTabManagerWidgetClass)

#ifdef __cplusplus
}
#endif

#endif
