/*
 * GearCombo.h: the combo box, xmXrtGearComboWidgetClass (class name
 * "XrtGearCombo", a subclass of XmManager).
 *
 * It wraps one Motif XmComboBox of type XmDROP_DOWN_LIST, its internal
 * child "comboBox" (whose own children are Motif's: "Text", "List" in its
 * "GrabShell"). The pick list is the list's items; choosing an item sets
 * the index and the value and calls xrtGearMenuCallback.
 *
 * Resources (besides XmManager's):
 *  name                    type                default
 *  xrtGearArrowType        XrtGearArrowType    XRTGEAR_ARROW_PLAIN
 *  xrtGearPickList         String*             null; null-terminated, copied
 *  xrtGearPickListIndex    int                 XRTGEAR_NONE (from 0 when set)
 *  value                   String              null; copied (the text shown)
 *  editable                Boolean             False (the text field)
 *  cursorPositionVisible   Boolean             False (the text field)
 *  visibleItemCount        int                 10
 *  xrtGearMenuCallback     XtCallbackList      XrtGearMenuCallbackStruct
 * Setting xrtGearPickListIndex to an item also sets value to its text;
 * setting value to an item's text also sets the index; a value that is no
 * item leaves the index XRTGEAR_NONE.
 */
#ifndef XRT_GEARCOMBO_H
#define XRT_GEARCOMBO_H

#include <Xrt/Gear.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass xmXrtGearComboWidgetClass;
typedef struct _XrtGearComboClassRec *XrtGearComboWidgetClass;
typedef struct _XrtGearComboRec *XrtGearComboWidget;

#define XrtIsGearCombo(w) XtIsSubclass((w), xmXrtGearComboWidgetClass)

/* The inner XmComboBox ("comboBox"). */
Widget XrtGearComboGetComboBox(Widget combo);

#ifdef __cplusplus
}
#endif

#endif
