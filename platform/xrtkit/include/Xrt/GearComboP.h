/*
 * GearComboP.h: class and instance records of the combo box.
 */
#ifndef XRT_GEARCOMBOP_H
#define XRT_GEARCOMBOP_H

#include <Xrt/GearCombo.h>
#include <Xm/ManagerP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Lays out the memory of the combo box class and of each of its widgets for the Xt toolkit. Both
   records chain the superclass parts from Core to XmManager and end with the combo box's own part,
   which holds the resource values and the inner Motif widget. */
typedef struct {
    XtPointer extension;
} XrtGearComboClassPart;

typedef struct _XrtGearComboClassRec {
    /* Xt reaches these parts through superclass pointers, so their order must stay as it is. */
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XrtGearComboClassPart gear_combo_class;
} XrtGearComboClassRec;

extern XrtGearComboClassRec xrtGearComboClassRec;

typedef struct {
    /* Resources. */
    int arrow_type;
    String *pick_list;            /* the widget's copy, null-terminated */
    int pick_list_index;
    String value;                 /* the widget's copy */
    Boolean editable;
    Boolean cursor_position_visible;
    int visible_item_count;
    XtCallbackList menu_callback;

    /* Private state. */
    Widget combo;                 /* "comboBox" */
    int num_items;
} XrtGearComboPart;

typedef struct _XrtGearComboRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XrtGearComboPart gear_combo;
} XrtGearComboRec;

#ifdef __cplusplus
}
#endif

#endif
