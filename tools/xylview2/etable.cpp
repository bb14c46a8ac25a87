// etable.cpp: the event table (see etable.h).
#include "etable.h"

#include <Xrt/Table.h>

#include <cstdlib>
#include <vector>

#include "probepoint.h"
#include "probes.h"
#include "select.h"
#include "xylview_globals.h"

// Keeps the event table widget's columns, rows and repainting in step with the loaded trace. Setup
// lays out the fixed columns followed by one column per entry of G_datafields, and that order ties
// field i to column ETABLE_FIXED_COLUMNS + i everywhere else. User columns are hidden by a pixel
// width of 0 rather than removed, with the shown flag of each field deciding which ones come back.
// A click on a row goes the other way, from row number to selection entry to the current event.
#define ETABLE_STR2(x) #x
// The extra macro level makes __LINE__ expand to its number before # turns it into text; using
// ETABLE_STR2 directly would yield "__LINE__".
#define ETABLE_STR(x) ETABLE_STR2(x)
#define ETABLE_PP(name) "name " name ";slots ;keys ;file etable.cpp;line " ETABLE_STR(__LINE__)

XYL_PROBEPOINT(pp_etable_clear_start, ETABLE_PP("etable_clear_start"), "");
XYL_PROBEPOINT(pp_etable_clear_end, ETABLE_PP("etable_clear_end"), "");
XYL_PROBEPOINT(pp_etable_suspend_updates_start, ETABLE_PP("etable_suspend_updates_start"), "");
XYL_PROBEPOINT(pp_etable_suspend_updates_end, ETABLE_PP("etable_suspend_updates_end"), "");
XYL_PROBEPOINT(pp_etable_resume_updates_start, ETABLE_PP("etable_resume_updates_start"), "");
XYL_PROBEPOINT(pp_etable_resume_updates_end, ETABLE_PP("etable_resume_updates_end"), "");
XYL_PROBEPOINT(pp_etable_show_userdata_cols_start, ETABLE_PP("etable_show_userdata_cols_start"), "");
XYL_PROBEPOINT(pp_etable_show_userdata_cols_end, ETABLE_PP("etable_show_userdata_cols_end"), "");
XYL_PROBEPOINT(pp_s_table_remove_userdata_cols_start, ETABLE_PP("s_table_remove_userdata_cols_start"), "");
XYL_PROBEPOINT(pp_s_table_remove_userdata_cols_end, ETABLE_PP("s_table_remove_userdata_cols_end"), "");

const char *const std_label_list[7] = {"name", "time", "tid", "lwpid", "cpu", "pid", "vid"};

namespace {

// Gives 0 while G_datafields is null, which is what lets the loops below index its items without a
// check of their own.
int s_nfields()
{
    return G_datafields ? G_datafields->count : 0;
}

// Sets the pixel width of every row of column c.
void s_set_column_width(Widget table, int c, int width)
{
    XrtTblContext ctx = {XRTTBL_ALL, c};
    XtVaSetValues(table, XmNxrtTblContext, &ctx, XmNxrtTblPixelWidthContext, width, nullptr);
}

} // namespace

Widget etable_widget()
{
    return mainShell ? mainShell->mainDetailTable : nullptr;
}

void etable_init()
{
    Widget table = etable_widget();
    if (!table)
        return;
    int n = s_nfields();
    std::vector<String> labels;
    for (const char *l : std_label_list)
        labels.push_back((String)l);
    for (int i = 0; i < n; i++)
        labels.push_back((String)(G_datafields->items[i].name ? G_datafields->items[i].name : ""));
    // The label array ends with a null entry, so it holds one element more than there are columns:
    // 3 data fields give 10 columns and 11 elements.
    labels.push_back(nullptr);
    XrtTblContext all = {XRTTBL_ALL, XRTTBL_ALL};
    XtVaSetValues(table, XmNxrtTblNumRows, 1, XmNxrtTblNumColumns, ETABLE_FIXED_COLUMNS + n,
                  XmNxrtTblColumnLabels, labels.data(), XmNxrtTblContext, &all,
                  XmNxrtTblPixelWidthContext, XRTTBL_VARIABLE, XmNxrtTblPixelHeightContext,
                  XRTTBL_VARIABLE, nullptr);
}

void etable_clear()
{
    XYL_PP_FIRE(pp_etable_clear_start);
    Widget table = etable_widget();
    if (table) {
        int rows = 0;
        XtVaGetValues(table, XmNxrtTblNumRows, &rows, nullptr);
        if (rows > 0)
            XrtTblDeleteRows(table, 0, rows);
    }
    s_table_remove_userdata_cols();
    XYL_PP_FIRE(pp_etable_clear_end);
}

// Clears the shown flags even when there is no table, so a later etable_show_userdata_cols starts
// from all columns hidden.
void s_table_remove_userdata_cols()
{
    XYL_PP_FIRE(pp_s_table_remove_userdata_cols_start);
    Widget table = etable_widget();
    // Repainting is off across the loop so that the width changes are not drawn one by one.
    int setting = etable_suspend_updates();
    for (int i = 0; i < s_nfields(); i++) {
        G_datafields->items[i].shown = 0;
        if (table)
            s_set_column_width(table, ETABLE_FIXED_COLUMNS + i, 0);
    }
    etable_resume_updates(setting);
    XYL_PP_FIRE(pp_s_table_remove_userdata_cols_end);
}

void etable_show_userdata_cols()
{
    XYL_PP_FIRE(pp_etable_show_userdata_cols_start);
    Widget table = etable_widget();
    if (table)
        for (int i = 0; i < s_nfields(); i++)
            s_set_column_width(table, ETABLE_FIXED_COLUMNS + i,
                               G_datafields->items[i].shown ? XRTTBL_VARIABLE : 0);
    XYL_PP_FIRE(pp_etable_show_userdata_cols_end);
}

// Calls can nest because each caller hands its own returned value back to etable_resume_updates:
// an inner call gets XRTTBL_REPAINT_OFF, so its resume leaves repainting off until the outermost
// caller restores the first setting. Without a table the result is XRTTBL_REPAINT_ON.
int etable_suspend_updates()
{
    XYL_PP_FIRE(pp_etable_suspend_updates_start);
    int value = XRTTBL_REPAINT_ON;
    Widget table = etable_widget();
    if (table) {
        XtVaGetValues(table, XmNxrtTblRepaint, &value, nullptr);
        XtVaSetValues(table, XmNxrtTblRepaint, XRTTBL_REPAINT_OFF, nullptr);
    }
    XYL_PP_FIRE(pp_etable_suspend_updates_end);
    return value;
}

void etable_resume_updates(int setting)
{
    XYL_PP_FIRE(pp_etable_resume_updates_start);
    Widget table = etable_widget();
    if (table)
        XtVaSetValues(table, XmNxrtTblRepaint, setting, nullptr);
    XYL_PP_FIRE(pp_etable_resume_updates_end);
}

void s_cb_select_from_tbl(Widget, XtPointer, XtPointer call)
{
    auto *cbs = (XrtTblSelectCallbackStruct *)call;
    if (!cbs || cbs->reason != XRTTBL_REASON_SELECT || cbs->row < 0)
        return;
    // The row number is used directly as the selection index, so rows must stay in the order of
    // the selection set.
    xylu_event *e = s_selectionset_get(cbs->row);
    if (!e)
        return;
    // Set before the marking call, which takes no argument and so has no other way to receive the
    // event from here.
    G_cur_evt = e;
    select_mark_current_event();
}
