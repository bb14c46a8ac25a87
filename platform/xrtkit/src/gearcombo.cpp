// gearcombo.cpp: the combo box class (xmXrtGearComboWidgetClass): a
// manager around one Motif drop-down list ("comboBox") that keeps the pick
// list, the picked index and the value as its own resources.
#include <Xrt/GearComboP.h>

#include "kit.h"

#include <Xm/ComboBox.h>
#include <Xm/List.h>
#include <Xm/TextF.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <cstring>

namespace {

// Wraps a Motif drop-down combo box in a manager widget that owns copies of the pick list and the
// value. Initialize and SetValues copy the caller's strings, push_items loads them into the inner
// list, and settle then makes index, value, list selection and text field agree. A choice by the
// user comes in through chosen_cb, which updates the same fields and runs the menu callback. The
// geometry methods fit the one child to the widget and pass its size wishes up to the parent.
#define OFF(field) XtOffsetOf(XrtGearComboRec, gear_combo.field)

// The index starts as XRTGEAR_NONE, which is how Initialize tells whether the creator gave one.
// The list and value fields first hold the caller's pointers and become the widget's own copies in
// Initialize or SetValues.
XtResource resources[] = {
    {(String)XmNxrtGearArrowType, (String)XmCXrtGearArrowType, (String)XmRXrtGearArrowType, sizeof(int),
     OFF(arrow_type), (String)XtRImmediate, (XtPointer)XRTGEAR_ARROW_PLAIN},
    {(String)XmNxrtGearPickList, (String)XmCXrtGearPickList, (String)XmRXrtGearStringList, sizeof(String *),
     OFF(pick_list), (String)XtRImmediate, (XtPointer) nullptr},
    {(String)XmNxrtGearPickListIndex, (String)XmCXrtGearPickListIndex, (String)XtRInt, sizeof(int),
     OFF(pick_list_index), (String)XtRImmediate, (XtPointer)(intptr_t)XRTGEAR_NONE},
    {(String)XmNvalue, (String)XmCValue, (String)XtRString, sizeof(String), OFF(value), (String)XtRImmediate,
     (XtPointer) nullptr},
    {(String)XmNeditable, (String)XmCEditable, (String)XtRBoolean, sizeof(Boolean), OFF(editable),
     (String)XtRImmediate, (XtPointer)False},
    {(String)XmNcursorPositionVisible, (String)XmCCursorPositionVisible, (String)XtRBoolean, sizeof(Boolean),
     OFF(cursor_position_visible), (String)XtRImmediate, (XtPointer)False},
    {(String)XmNvisibleItemCount, (String)XmCVisibleItemCount, (String)XtRInt, sizeof(int),
     OFF(visible_item_count), (String)XtRImmediate, (XtPointer)10},
    {(String)XmNxrtGearMenuCallback, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList),
     OFF(menu_callback), (String)XtRCallback, (XtPointer) nullptr},
};

const xrtk::EnumName k_arrow[] = {{"arrow_plain", XRTGEAR_ARROW_PLAIN},
                                  {"arrow_with_underbar", XRTGEAR_ARROW_WITH_UNDERBAR}};

XrtGearComboPart &cp(Widget w)
{
    return ((XrtGearComboWidget)w)->gear_combo;
}

Widget text_of(Widget w)
{
    // The loose binding "*Text" finds the field at any depth below the combo box.
    return cp(w).combo ? XtNameToWidget(cp(w).combo, "*Text") : nullptr;
}

void show_value(Widget w)
{
    Widget t = text_of(w);
    if (t)
        XmTextFieldSetString(t, (char *)(cp(w).value ? cp(w).value : ""));
}

void push_items(Widget w)
{
    XrtGearComboPart &c = cp(w);
    int n = xrtk::string_list_count(c.pick_list);
    // Room for at least one entry keeps the allocation non-empty when the pick list is empty.
    XmStringTable items = (XmStringTable)XtMalloc(sizeof(XmString) * std::max(1, n));
    for (int i = 0; i < n; i++)
        items[i] = XmStringCreateLocalized(c.pick_list[i]);
    // The visible count is held between 1 and the number of items: a setting of 10 with 3 items
    // shows 3 rows, and an empty list shows 1.
    XtVaSetValues(c.combo, XmNitems, items, XmNitemCount, n, XmNvisibleItemCount,
                  std::max(1, std::min(c.visible_item_count, std::max(n, 1))), nullptr);
    // Motif's list keeps its own copies of the items, so these strings and the table can go.
    for (int i = 0; i < n; i++)
        XmStringFree(items[i]);
    XtFree((char *)items);
    // settle and chosen_cb check indexes against this count, so the items must be pushed before
    // settle runs on a new list.
    c.num_items = n;
}

// Index and value agree: an index in range gives the value its item's
// text; otherwise a value equal to an item's text gives the index.
void settle(Widget w, bool index_set)
{
    XrtGearComboPart &c = cp(w);
    // An index outside the list falls through to the search by value, which replaces it with the
    // matching position or XRTGEAR_NONE.
    if (index_set && c.pick_list_index >= 0 && c.pick_list_index < c.num_items) {
        XtFree(c.value);
        c.value = XtNewString(c.pick_list[c.pick_list_index]);
    } else {
        c.pick_list_index = XRTGEAR_NONE;
        // The first match wins when the list holds the same text twice; a null value matches
        // nothing.
        for (int i = 0; c.value && i < c.num_items; i++)
            if (strcmp(c.pick_list[i], c.value) == 0) {
                c.pick_list_index = i;
                break;
            }
    }
    // Motif counts list positions from 1. Passing False selects without running the list's
    // callbacks, so chosen_cb does not report a change made by the program.
    Widget list = XtNameToWidget(c.combo, "*List");
    if (list) {
        if (c.pick_list_index >= 0)
            XmListSelectPos(list, c.pick_list_index + 1, False);
        else
            XmListDeselectAllItems(list);
    }
    show_value(w);
}

// An item chosen in the popped-up list (a click, or the keys that move
// the list's selection): index and value follow and the menu callback is
// told, with the item's position from 1. The combo box's own selection
// callback is not used: Motif calls it several times for one choice.
void chosen_cb(Widget, XtPointer client, XtPointer call)
{
    // The callback sits on the inner list, so the combo widget itself comes in as client data.
    Widget w = (Widget)client;
    XrtGearComboPart &c = cp(w);
    XmListCallbackStruct *cbs = (XmListCallbackStruct *)call;
    // Position 3 becomes index 2 here and is reported as 3 again below; a missing call structure
    // gives -1 and is dropped by the range check.
    int index = cbs ? cbs->item_position - 1 : -1;
    if (index < 0 || index >= c.num_items)
        return;

    c.pick_list_index = index;
    XtFree(c.value);
    c.value = XtNewString(c.pick_list[index]);
    show_value(w);
    // The structure carries the widget's own string, which lives until the value is next replaced;
    // a callback that wants to keep it must copy it.
    XrtGearMenuCallbackStruct mcb{XRTGEAR_REASON_MENU, cbs->event, index + 1, c.value};
    XtCallCallbackList(w, c.menu_callback, &mcb);
}

void ClassInitialize()
{
    // The 2 is the number of entries in k_arrow and must change with the table.
    xrtk::register_enum(XmRXrtGearArrowType, k_arrow, 2);
}

void Initialize(Widget, Widget w, ArgList, Cardinal *)
{
    XrtGearComboPart &c = cp(w);
    // Xt has stored just the caller's pointers, so both are replaced by copies before anything
    // else can use or free them.
    c.pick_list = xrtk::copy_string_list(c.pick_list);
    c.value = xrtk::copy_string(c.value);
    c.num_items = 0;
    c.combo = XtVaCreateManagedWidget("comboBox", xmComboBoxWidgetClass, w, XmNcomboBoxType, XmDROP_DOWN_LIST,
                                      XmNx, 0, XmNy, 0, nullptr);
    if (Widget list = XtNameToWidget(c.combo, "*List"))
        XtAddCallback(list, XmNbrowseSelectionCallback, chosen_cb, (XtPointer)w);
    if (Widget t = text_of(w))
        XtVaSetValues(t, XmNeditable, c.editable, XmNcursorPositionVisible, c.cursor_position_visible, nullptr);
    push_items(w);
    // A given index decides the value; without one, the given value is looked up in the list.
    settle(w, c.pick_list_index != XRTGEAR_NONE);
}

void Destroy(Widget w)
{
    // Frees the widget's copies; Xt destroys the child combo box itself.
    XrtGearComboPart &c = cp(w);
    xrtk::free_string_list(c.pick_list);
    XtFree(c.value);
    c.pick_list = nullptr;
    c.value = nullptr;
}

Boolean SetValues(Widget old, Widget, Widget w, ArgList args, Cardinal *nargs)
{
    XrtGearComboPart &o = cp(old), &c = cp(w);
    // Pointers are compared, not text. The field holds the widget's copy, so a caller that sets
    // its own array again counts as a change even when the strings are equal.
    bool list_changed = c.pick_list != o.pick_list;
    if (list_changed) {
        // The copy is made before the old list is freed, since the new value may point into the
        // old one. The value below follows the same order.
        c.pick_list = xrtk::copy_string_list(c.pick_list);
        xrtk::free_string_list(o.pick_list);
    }
    bool value_changed = c.value != o.value;
    if (value_changed) {
        c.value = xrtk::copy_string(c.value);
        XtFree(o.value);
    }
    if (list_changed || c.visible_item_count != o.visible_item_count)
        push_items(w);
    if (c.editable != o.editable || c.cursor_position_visible != o.cursor_position_visible)
        if (Widget t = text_of(w))
            XtVaSetValues(t, XmNeditable, c.editable, XmNcursorPositionVisible, c.cursor_position_visible, nullptr);
    // The argument list is asked, not the old field, so setting the same index again still settles
    // the value. When index and value come together, the index wins.
    bool index_given = xrtk::args_have(args, *nargs, XmNxrtGearPickListIndex);
    bool value_given = xrtk::args_have(args, *nargs, XmNvalue);
    if (index_given)
        settle(w, true);
    else if (value_given)
        settle(w, false);
    else if (list_changed)
        settle(w, c.pick_list_index >= 0);
    // Xt is asked to redraw for the arrow type alone; the child repaints its own changes.
    return c.arrow_type != o.arrow_type;
}

void layout(Widget w)
{
    Widget c = cp(w).combo;
    // The child fills the widget less its border on both sides: width 100 with a border of 1 gives
    // 98. The floor of 1 is there because X refuses windows of zero size.
    if (c && XtIsManaged(c))
        XtConfigureWidget(c, 0, 0, std::max(1, (int)w->core.width - 2 * c->core.border_width),
                          std::max(1, (int)w->core.height - 2 * c->core.border_width), c->core.border_width);
}

void preferred(Widget w, Dimension *pw, Dimension *ph)
{
    Widget c = cp(w).combo;
    *pw = *ph = 1;
    if (!c)
        return;
    XtWidgetGeometry g;
    // The child's answer counts for the dimensions it flagged; for the others its current size
    // stands in.
    XtQueryGeometry(c, nullptr, &g);
    *pw = ((g.request_mode & CWWidth) ? g.width : c->core.width) + 2 * c->core.border_width;
    *ph = ((g.request_mode & CWHeight) ? g.height : c->core.height) + 2 * c->core.border_width;
}

void ChangeManaged(Widget w)
{
    Dimension pw, ph;
    preferred(w, &pw, &ph);
    if (w->core.width == 0 || w->core.height == 0 || !XtIsRealized(w)) {
        Dimension rw, rh;
        // A width already set is kept and just the height follows the child. When the parent
        // offers a compromise, the second request accepts it.
        if (XtMakeResizeRequest(w, w->core.width ? w->core.width : pw, ph, &rw, &rh) == XtGeometryAlmost)
            XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
    }
    layout(w);
    XmeNavigChangeManaged(w);
}

void Resize(Widget w)
{
    layout(w);
}

XtGeometryResult GeometryManager(Widget child, XtWidgetGeometry *req, XtWidgetGeometry *)
{
    // A query must not change anything, so it is answered before any resize.
    if (req->request_mode & XtCWQueryOnly)
        return XtGeometryYes;
    Widget w = XtParent(child);
    Dimension nw = (req->request_mode & CWWidth) ? req->width : child->core.width;
    Dimension nh = (req->request_mode & CWHeight) ? req->height : child->core.height;
    Dimension rw, rh;
    if (XtMakeResizeRequest(w, nw + 2 * child->core.border_width, nh + 2 * child->core.border_width, &rw, &rh) ==
        XtGeometryAlmost)
        XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
    layout(w);
    // layout has already configured the child, and XtGeometryDone tells Xt not to do it again.
    return XtGeometryDone;
}

XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *, XtWidgetGeometry *reply)
{
    Dimension pw, ph;
    preferred(w, &pw, &ph);
    reply->request_mode = CWWidth | CWHeight;
    reply->width = pw;
    reply->height = ph;
    // The reply carries the preferred size whatever was proposed, and Almost marks it as a
    // counter-offer.
    return XtGeometryAlmost;
}

} // namespace

extern "C" {

XrtGearComboClassRec xrtGearComboClassRec = {
    {
        /* superclass */ (WidgetClass)&xmManagerClassRec,
        /* class_name */ (String) "XrtGearCombo",
        /* widget_size */ sizeof(XrtGearComboRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ XtInheritExpose,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ GeometryManager,
        /* change_managed */ ChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ sizeof(XmManagerConstraintRec),
        /* initialize */ nullptr,
        /* destroy */ nullptr,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* translations */ XtInheritTranslations,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* syn_constraint_resources */ nullptr,
        /* num_syn_constraint_resources */ 0,
        /* parent_process */ XmInheritParentProcess,
        /* extension */ nullptr,
    },
    {/* extension */ nullptr},
};

WidgetClass xmXrtGearComboWidgetClass = (WidgetClass)&xrtGearComboClassRec;

Widget XrtGearComboGetComboBox(Widget combo)
{
    // Null or a widget of another class gives null. The returned child still belongs to the combo
    // widget.
    return combo && XrtIsGearCombo(combo) ? cp(combo).combo : nullptr;
}

} // extern "C"
