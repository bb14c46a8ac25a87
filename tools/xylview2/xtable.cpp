// xtable.cpp: the Table page of the plot window (the report view and its
// group-by menu), and printing from the two Print dialogs.
#include "xtable.h"

#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>

#include <string>

#include "table.h"
#include "xmisc.h"
#include "xylview_globals.h"

// Fills the report text of the plot window and keeps the menu that picks its grouping field. Three
// parallel arrays tie entry i's button to a probe and a slot, and the first s_groupby_buttons_used
// entries are the ones on offer. A new menu is built by clearing it, adding items and then setting
// the choice; picking an entry remakes the report, and the two getters read the choice back from
// the option menu.
void xtable_print(Widget) {}

namespace {

const int s_pool = 100;
Widget s_groupby_button_list[s_pool];
int s_gb_probe_indexes[s_pool];
int s_gb_slot_indexes[s_pool];
int s_groupby_buttons_used = 0;

void s_cb_xtable_change_groupby(Widget, XtPointer, XtPointer) { xtable_view(); }

int s_current_slot_number()
{
    if (!plotShell || !plotShell->groupByOMenu)
        return -1;
    Widget w = nullptr;
    XtVaGetValues(plotShell->groupByOMenu, XmNmenuHistory, &w, NULL);
    // Only entries in use are searched, so a history button left over from a longer earlier menu
    // gives -1.
    for (int i = 0; w && i < s_groupby_buttons_used; i++)
        if (s_groupby_button_list[i] == w)
            return i;
    return -1;
}

}  // namespace

void xtable_view()
{
    std::string text;
    // On failure the old report stays on screen.
    if (!table_make_table(&text))
        return;
    if (plotShell && plotShell->textTable)
        XmTextSetString(plotShell->textTable, const_cast<char *>(text.c_str()));
}

void xtable_reset_textTable()
{
    if (plotShell && plotShell->textTable)
        XmTextSetString(plotShell->textTable, const_cast<char *>(""));
    table_forget_file();
    table_forget_groupby_definition();
}

// Hides the buttons but keeps the widgets, so the next fill reuses them from entry 0 up.
void xtable_clear_groupby()
{
    for (int i = 0; i < s_groupby_buttons_used; i++)
        XtUnmanageChild(s_groupby_button_list[i]);
    s_groupby_buttons_used = 0;
}

// The pool holds 100 entries; further fields are not offered.
void xtable_add_groupby_item(const char *label, int probe, int slot)
{
    if (!plotShell || !plotShell->groupByMenu || s_groupby_buttons_used >= s_pool)
        return;
    int i = s_groupby_buttons_used++;
    if (!s_groupby_button_list[i]) {
        s_groupby_button_list[i] = XtVaCreateWidget("menubutton", xmPushButtonWidgetClass, plotShell->groupByMenu,
                                                    XmNuserData, (XtPointer)(intptr_t)i, NULL);
        XtAddCallback(s_groupby_button_list[i], XmNactivateCallback, s_cb_xtable_change_groupby, nullptr);
    }
    xmisc_set_label(s_groupby_button_list[i], label);
    s_gb_probe_indexes[i] = probe;
    s_gb_slot_indexes[i] = slot;
    XtManageChild(s_groupby_button_list[i]);
}

void xtable_set_groupby(int probe, int slot)
{
    if (!plotShell || s_groupby_buttons_used == 0)
        return;
    // With no match the first entry is chosen.
    int pick = 0;
    for (int i = 0; i < s_groupby_buttons_used; i++)
        if (s_gb_probe_indexes[i] == probe && s_gb_slot_indexes[i] == slot) {
            pick = i;
            break;
        }
    XtVaSetValues(plotShell->groupByOMenu, XmNmenuHistory, s_groupby_button_list[pick], NULL);
}

int xtable_get_current_groupby_probe()
{
    int i = s_current_slot_number();
    // No choice gives probe -1 here and slot 0 in the slot getter.
    return i < 0 ? -1 : s_gb_probe_indexes[i];
}

int xtable_get_current_groupby_slot()
{
    int i = s_current_slot_number();
    return i < 0 ? 0 : s_gb_slot_indexes[i];
}
