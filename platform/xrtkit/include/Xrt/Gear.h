/*
 * Gear.h: what the gear classes share (toolbar, combo box, tab manager,
 * push button, tab button): resource names, values and call-data records.
 * Each class's own header includes it.
 */
#ifndef XRT_GEAR_H
#define XRT_GEAR_H

#include <Xrt/Xrt.h>

#ifdef __cplusplus
extern "C" {
#endif

/* No item: the pick-list index of a combo box with nothing picked. */
#define XRTGEAR_NONE            (-999)

/* Toolbar position: append after the last child. */
#define XRTGEAR_POSITION_LAST   (-1)

/* Combo box arrow [XmRXrtGearArrowType]: "arrow_plain" (a down arrow),
 * "arrow_with_underbar" (a down arrow over a bar). 0 means arrow_plain. */
enum { XRTGEAR_ARROW_PLAIN = 1, XRTGEAR_ARROW_WITH_UNDERBAR = 2 };

/* How a tab manager attaches its pages [XmRXrtGearAttachPolicy]:
 * "attach_all" or "attach_none"; stored and read back only. Whatever the
 * policy, a tab manager asks for its tabs and its largest page while it
 * has no size, then keeps the size it is given, and pages always fill the
 * area under the tabs. 0 means attach_all. */
enum { XRTGEAR_ATTACH_ALL = 2, XRTGEAR_ATTACH_NONE = 1 };

/* Call data of a combo box's xrtGearMenuCallback: an item was chosen. */
typedef struct {
    int reason;      /* XRTGEAR_REASON_MENU */
    XEvent *event;   /* the event that chose it, or null */
    int position;    /* the item's position in the pick list, from 1 */
    String value;    /* the item's text (the widget's; do not free) */
} XrtGearMenuCallbackStruct;

/* Call data of a tab manager's xrtGearPageCallback. A change of the active
 * tab calls the list twice: reason XRTGEAR_REASON_PAGE_CHANGING before
 * (tab and page are the new ones, prev_* the ones still active) and
 * XRTGEAR_REASON_PAGE_CHANGED after it. */
typedef struct {
    int reason;        /* XRTGEAR_REASON_PAGE_CHANGING or _CHANGED */
    XEvent *event;     /* the event that chose the tab, or null */
    Widget tab;        /* the tab that is (becoming) active */
    Widget page;       /* its page, or null */
    int page_number;   /* its xrtGearPageNumber */
    Widget prev_tab;   /* the tab active before, or null */
    Widget prev_page;  /* its page, or null */
} XrtGearPageCallbackStruct;

/* Resource names shared by the gear classes. */
#define XmNxrtGearActiveTabWidget        ((char *)"xrtGearActiveTabWidget")
#define XmNxrtGearActivePageWidget       ((char *)"xrtGearActivePageWidget")
#define XmNxrtGearArrowType              ((char *)"xrtGearArrowType")
#define XmNxrtGearMenuCallback           ((char *)"xrtGearMenuCallback")
#define XmNxrtGearPageAttachPolicy       ((char *)"xrtGearPageAttachPolicy")
#define XmNxrtGearPageCallback           ((char *)"xrtGearPageCallback")
#define XmNxrtGearPageNumber             ((char *)"xrtGearPageNumber")
#define XmNxrtGearPageWidget             ((char *)"xrtGearPageWidget")
#define XmNxrtGearPickList               ((char *)"xrtGearPickList")
#define XmNxrtGearPickListIndex          ((char *)"xrtGearPickListIndex")
#define XmNxrtGearPosition               ((char *)"xrtGearPosition")

#define XmCXrtGearActiveTabWidget        ((char *)"XrtGearActiveTabWidget")
#define XmCXrtGearActivePageWidget       ((char *)"XrtGearActivePageWidget")
#define XmCXrtGearArrowType              ((char *)"XrtGearArrowType")
#define XmCXrtGearPageAttachPolicy       ((char *)"XrtGearPageAttachPolicy")
#define XmCXrtGearPageNumber             ((char *)"XrtGearPageNumber")
#define XmCXrtGearPageWidget             ((char *)"XrtGearPageWidget")
#define XmCXrtGearPickList               ((char *)"XrtGearPickList")
#define XmCXrtGearPickListIndex          ((char *)"XrtGearPickListIndex")
#define XmCXrtGearPosition               ((char *)"XrtGearPosition")

#define XmRXrtGearArrowType              ((char *)"XrtGearArrowType")
#define XmRXrtGearAttachPolicy           ((char *)"XrtGearAttachPolicy")
#define XmRXrtGearStringList             ((char *)"XrtGearStringList")

#ifdef __cplusplus
}
#endif

#endif
