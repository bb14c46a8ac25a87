/*
 * Toolbar.h: the toolbar, xmXrtToolbarWidgetClass (class name
 * "XrtToolbar", a subclass of XmManager).
 *
 * A toolbar places its managed children in one row, left to right, each
 * centred vertically; its preferred height is the tallest child's (plus
 * marginHeight, 0 by default), its preferred width the sum of the
 * children's plus spacing and margins. The order of the children is the toolbar's own: a child whose
 * xrtGearPosition is XRTGEAR_POSITION_LAST (-1, the default) or a position
 * past the end is appended when it is added; a child with position n is
 * inserted before the child then at index n. Setting the position later
 * moves the child the same way.
 *
 * Resources (besides XmManager's):
 *  name            type        default
 *  marginWidth     Dimension   2
 *  marginHeight    Dimension   0
 *  spacing         Dimension   2
 * Constraint of each child:
 *  xrtGearPosition int         XRTGEAR_POSITION_LAST
 */
#ifndef XRT_TOOLBAR_H
#define XRT_TOOLBAR_H

#include <Xrt/Gear.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass xmXrtToolbarWidgetClass;
typedef struct _XrtToolbarClassRec *XrtToolbarWidgetClass;
typedef struct _XrtToolbarRec *XrtToolbarWidget;

#define XrtIsToolbar(w) XtIsSubclass((w), xmXrtToolbarWidgetClass)

#ifdef __cplusplus
}
#endif

#endif
