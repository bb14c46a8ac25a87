// ivedit.cpp: the interval editor ("Edit Interval"), its name prompt ("Edit
// Name") and the "List Chooser".
//
// s_ivcopy is the working copy of the definition s_current_iv; the dialog
// shows the copy and only Done and Apply store it back. The List Chooser
// shows either the probe names of the trace (in byte order of the names,
// through probe_indexes) or the data field names of one probe; a list
// position is 1-based, as Motif counts it.
#include "ivedit.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include "aspec.h"
#include "dsu_api.h"
#include "plot.h"
#include "collect.h"
#include "table.h"
#include "xmisc.h"
#include "xylu_api.h"
#include "xylview_globals.h"

static yv_interval *s_current_iv = nullptr;
static yv_interval s_ivcopy = {nullptr, nullptr, nullptr, -1, -1, nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0, nullptr, -2, 0, 1};
static int select_mode = 0;      // 0 off, 1/2 probe 1/2, 3/4 match 1/2, 5 singleton probe
static int select_contents = 0;  // 0 not filled for this trace, 1 probe names, 2 field names
static int *probe_indexes = nullptr;
static int probe_index_count = 0;
static ivedit_singleton_fn s_select_singleton_cb = nullptr;

static void s_update_toggle();
static void set_string(char **field, const char *text);
static bool set_cmp_string(char **field, const char *text);
static int alpha_probe(const void *a, const void *b);
static bool s_select_showing();
static xylu_probe *s_chosen_probe(int position);

// ---- Edit Interval ---------------------------------------------------------

void ivedit_show()
{
    if (!plot_get_current_ds_from_list())
        return;
    ivedit_set_from_interval_list();
    ivedit_update();
    if (iveditMB) {
        XtManageChild(iveditMB);
        xmisc_raise_window(iveditMB);
    }
}

void ivedit_hide()
{
    if (iveditMB)
        XtUnmanageChild(iveditMB);
}

void ivedit_update()
{
    iveditShell_s *r = iveditShell;
    if (!r)
        return;
    xmisc_set_label(r->namecont, atoxs(s_ivcopy.name));
    xmisc_set_label(r->p1cont, probe_name(s_ivcopy.probe1));
    xmisc_set_label(r->p2cont, probe_name(s_ivcopy.probe2));
    xmisc_set_label(r->m1cont, slot_name(s_ivcopy.probe1, s_ivcopy.match1));
    xmisc_set_label(r->m2cont, slot_name(s_ivcopy.probe2, s_ivcopy.match2));
    s_update_toggle();
}

void ivedit_change_thread_match()
{
    if (iveditShell)
        s_ivcopy.same_thread = XmToggleButtonGetState(iveditShell->tmatchtoggle) ? 1 : 0;
    s_update_toggle();
}

void ivedit_done()
{
    ivedit_store_back_to_interval_list();
    ivedit_clear_data();
    ivedit_update();
    ivedit_hide();
}

void ivedit_apply()
{
    ivedit_store_back_to_interval_list();
    ivedit_update();
}

void ivedit_reset()
{
    ivedit_set_from_interval_list();
    ivedit_update();
}

void ivedit_cancel()
{
    ivedit_clear_data();
    ivedit_update();
    ivedit_hide();
}

// The definition selected in the list becomes the one edited; with none
// selected the copy is cleared and nothing is edited.
void ivedit_set_from_interval_list()
{
    yv_interval *iv = plot_get_current_ds_from_list();
    s_current_iv = iv;
    if (!iv) {
        ivedit_clear_data();
        return;
    }
    set_string(&s_ivcopy.name, iv->name);
    set_string(&s_ivcopy.keys1, iv->keys1);
    set_string(&s_ivcopy.keys2, iv->keys2);
    s_ivcopy.probe1 = iv->probe1;
    s_ivcopy.probe2 = iv->probe2;
    s_ivcopy.match1 = iv->match1;
    s_ivcopy.match2 = iv->match2;
    s_ivcopy.groupby_field = iv->groupby_field;
    s_ivcopy.groupby_event = iv->groupby_event;
    s_ivcopy.same_thread = iv->same_thread;
}

void ivedit_store_back_to_interval_list()
{
    yv_interval *iv = s_current_iv;
    if (!iv)
        return;
    bool changed = false;
    if (iv->probe1 != s_ivcopy.probe1) {
        iv->probe1 = s_ivcopy.probe1;
        changed = true;
    }
    if (iv->probe2 != s_ivcopy.probe2) {
        iv->probe2 = s_ivcopy.probe2;
        changed = true;
    }
    if (iv->match1 != s_ivcopy.match1) {
        iv->match1 = s_ivcopy.match1;
        changed = true;
    }
    if (iv->match2 != s_ivcopy.match2) {
        iv->match2 = s_ivcopy.match2;
        changed = true;
    }
    if (iv->same_thread != s_ivcopy.same_thread) {
        iv->same_thread = s_ivcopy.same_thread;
        changed = true;
    }
    if (set_cmp_string(&iv->keys1, s_ivcopy.keys1))
        changed = true;
    if (set_cmp_string(&iv->keys2, s_ivcopy.keys2))
        changed = true;
    bool renamed = set_cmp_string(&iv->name, s_ivcopy.name);

    if (changed) {
        // The group-by menu and the dataset were made for the old probes.
        table_forget_groupby_definition();
        if (iv->dataset)
            plotMenu.remove_plot_menuitem(iv);
        collect_release_dataset(iv);
    }
    if (renamed)
        plot_update_interval_list(iv);
}

void ivedit_clear_data()
{
    set_string(&s_ivcopy.name, nullptr);
    set_string(&s_ivcopy.keys1, nullptr);
    set_string(&s_ivcopy.keys2, nullptr);
    s_ivcopy.probe1 = nullptr;
    s_ivcopy.probe2 = nullptr;
    s_ivcopy.match1 = -1;
    s_ivcopy.match2 = -1;
    s_ivcopy.dataset = nullptr;
    s_ivcopy.activities = nullptr;
    s_ivcopy.plot_data = nullptr;
    s_ivcopy.next = nullptr;
    s_ivcopy.groupby_event = -2;
    s_ivcopy.groupby_field = 0;
    s_ivcopy.same_thread = 1;
}

void ivedit_init()
{
    select_contents = 0;
    free(probe_indexes);
    probe_indexes = nullptr;
    probe_index_count = 0;
    // The definitions of the previous trace are gone; so are the probes
    // the copy pointed to.
    s_current_iv = nullptr;
    ivedit_clear_data();
    if (iveditMB && XtIsManaged(iveditMB))
        ivedit_update();
    if (s_select_showing()) {
        if (select_mode == 3 || select_mode == 4)
            select_hide();  // the fields of a probe of the released trace
        else
            select_load_probes();
    }
}

// ---- Edit Name -------------------------------------------------------------

void ivedit_change_name()
{
    if (!streditShell)
        return;
    XmTextSetString(streditShell->streditSB_text,
                    const_cast<char *>(s_ivcopy.name ? s_ivcopy.name : "none"));
    ivedit_change_show();
}

void ivedit_change_show()
{
    if (!streditShell)
        return;
    XtManageChild(streditShell->streditSB);
    xmisc_raise_window(streditShell->streditSB);
}

void ivedit_change_hide()
{
    if (streditShell)
        XtUnmanageChild(streditShell->streditSB);
}

void ivedit_change_clear()
{
    if (streditShell)
        XmTextSetString(streditShell->streditSB_text, const_cast<char *>(""));
}

void ivedit_change_done()
{
    if (!streditShell)
        return;
    char *text = XmTextGetString(streditShell->streditSB_text);
    set_string(&s_ivcopy.name, text ? text : "");
    XtFree(text);
    ivedit_update();
    ivedit_change_clear();
    ivedit_change_hide();
}

void ivedit_change_cancel()
{
    ivedit_change_clear();
    ivedit_change_hide();
}

// ---- List Chooser ----------------------------------------------------------

void ivedit_select_probe1()
{
    select_mode = 1;
    select_load_probes();
    if (selectShell)
        xmisc_set_popup_titlebar(selectShell->selectShell, "Probe Names");
    select_show();
}

void ivedit_select_probe2()
{
    select_mode = 2;
    select_load_probes();
    if (selectShell)
        xmisc_set_popup_titlebar(selectShell->selectShell, "Probe Names");
    select_show();
}

void ivedit_select_match1()
{
    select_mode = 3;
    select_load_matchbys(s_ivcopy.probe1);
    if (selectShell)
        xmisc_set_popup_titlebar(selectShell->selectShell, "Data Names");
    select_show();
}

void ivedit_select_match2()
{
    select_mode = 4;
    select_load_matchbys(s_ivcopy.probe2);
    if (selectShell)
        xmisc_set_popup_titlebar(selectShell->selectShell, "Data Names");
    select_show();
}

void ivedit_select_singleton(ivedit_singleton_fn callback)
{
    if (!callback)
        return;
    s_select_singleton_cb = callback;
    select_mode = 5;
    select_load_probes();
    select_show();
}

void ivedit_select_done()
{
    ivedit_select_apply();
    select_hide();
}

// The choice is the one selected position; none or several is no choice.
void ivedit_select_apply()
{
    int choice = 0;
    if (selectShell) {
        int *positions = nullptr;
        int count = 0;
        if (XmListGetSelectedPos(selectShell->selectList, &positions, &count) && count == 1)
            choice = positions[0];
        XtFree(reinterpret_cast<char *>(positions));
    }
    switch (select_mode) {
    case 1:
        s_ivcopy.probe1 = s_chosen_probe(choice);
        break;
    case 2:
        s_ivcopy.probe2 = s_chosen_probe(choice);
        break;
    case 3:
        s_ivcopy.match1 = choice > 0 ? choice : -1;
        break;
    case 4:
        s_ivcopy.match2 = choice > 0 ? choice : -1;
        break;
    case 5:
        if (s_select_singleton_cb)
            s_select_singleton_cb(s_chosen_probe(choice));
        break;
    case 0:
        fputs("trying to apply a disabled select dialog\n", stderr);
        break;
    default:
        fputs("invalid value for select_mode\n", stderr);
        break;
    }
    ivedit_update();
}

void ivedit_select_cancel() { select_hide(); }

void select_show()
{
    if (!selectShell)
        return;
    XtManageChild(selectShell->selectMB);
    xmisc_raise_window(selectShell->selectMB);
}

void select_hide()
{
    select_mode = 0;
    if (selectShell)
        XtUnmanageChild(selectShell->selectMB);
}

// The probe names of the loaded trace in byte order, sorted once per trace
// and not refilled while the list still shows them.
void select_load_probes()
{
    if (select_contents == 1 || !selectShell)
        return;
    Widget list = selectShell->selectList;
    XmListDeleteAllItems(list);
    if (!probe_indexes && G_tfp) {
        int n = xylu_probe_count(G_tfp);
        if (n > 0) {
            probe_indexes = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n)));
            if (!probe_indexes) {
                fputs("malloc failed\n", stderr);
            } else {
                for (int i = 0; i < n; i++)
                    probe_indexes[i] = i;
                qsort(probe_indexes, static_cast<size_t>(n), sizeof(int), alpha_probe);
                probe_index_count = n;
            }
        }
    }
    for (int i = 0; i < probe_index_count; i++) {
        XmString s = XmStringCreateLocalized(
            const_cast<char *>(atoxs(xylu_probe_name(xylu_probe_by_index(G_tfp, probe_indexes[i])))));
        XmListAddItem(list, s, 0);
        XmStringFree(s);
    }
    select_contents = 1;
}

void select_load_matchbys(xylu_probe *probe)
{
    select_contents = 2;
    if (!selectShell)
        return;
    Widget list = selectShell->selectList;
    XmListDeleteAllItems(list);
    if (!probe)
        return;
    int n = xylu_probe_data_field_count(probe);
    for (int k = 1; k <= n; k++) {
        XmString s = XmStringCreateLocalized(const_cast<char *>(atoxs(xylu_probe_data_name_by_index(probe, k))));
        XmListAddItem(list, s, 0);
        XmStringFree(s);
    }
}

// ---- display texts ---------------------------------------------------------

const char *probe_name(const xylu_probe *probe)
{
    if (!probe)
        return "<none>";
    const char *name = xylu_probe_name(probe);
    return name ? name : "<none>";
}

const char *slot_name(const xylu_probe *probe, int index)
{
    if (!probe || index == -1)
        return "<none>";
    const char *name = xylu_probe_data_name_by_index(probe, index);
    return name ? name : "<none>";
}

const char *atoxs(const char *text) { return text ? text : "<null>"; }

// ---- file-local helpers ----------------------------------------------------

static void s_update_toggle()
{
    iveditShell_s *r = iveditShell;
    if (!r)
        return;
    XmToggleButtonSetState(r->tmatchtoggle, s_ivcopy.same_thread == 1 ? True : False, False);
    xmisc_set_label(r->tmatchcont, s_ivcopy.same_thread == 1 ? "(same thread)" : "(any thread)");
}

// field = an own copy of text (null stays null); the old copy is freed.
static void set_string(char **field, const char *text)
{
    char *copy = text ? strdup(text) : nullptr;
    if (text && !copy)
        fputs("malloc failed\n", stderr);
    free(*field);
    *field = copy;
}

// Like set_string, but only when field and text differ (both null, or
// equal strings, is no difference); true when field changed.
static bool set_cmp_string(char **field, const char *text)
{
    if (!*field && !text)
        return false;
    if (*field && text && strcmp(*field, text) == 0)
        return false;
    set_string(field, text);
    return true;
}

static int alpha_probe(const void *a, const void *b)
{
    const char *na = xylu_probe_name(xylu_probe_by_index(G_tfp, *static_cast<const int *>(a)));
    const char *nb = xylu_probe_name(xylu_probe_by_index(G_tfp, *static_cast<const int *>(b)));
    return strcmp(na ? na : "", nb ? nb : "");
}

static bool s_select_showing()
{
    return selectShell && selectShell->selectMB && XtIsManaged(selectShell->selectMB);
}

// The probe at a 1-based position of the probe list, or null.
static xylu_probe *s_chosen_probe(int position)
{
    if (select_contents != 1 || position < 1 || position > probe_index_count || !G_tfp)
        return nullptr;
    return xylu_probe_by_index(G_tfp, probe_indexes[position - 1]);
}
