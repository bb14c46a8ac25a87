// plotaxis.cpp: the plot page's metric and field menus, kept in step with
// the current dataset, and the tab forms.
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xrt/Gear.h>

#include <cstdio>
#include <vector>

#include "aspec.h"
#include "plot.h"
#include "xmisc.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

// These seven entries fill positions 0 to 6 of each slot button list, and the literal 7 and 6 in
// s_cb_setup_axis_slot_menu depend on that count. Position 1, "time", is also a default choice
// there, so the order matters.
const char *const std_label_list[] = {"name", "time", "tid", "lwpid", "cpu", "pid", "vid"};
int std_buttoncount = 0;
// Both lists only grow. After the standard entries come buttons that are relabelled for whichever
// probe is shown, so a button's position is fixed but its field name is not.
std::vector<Widget> slotsButtonList_x, slotsButtonList_y;
Widget eventsButtonList_x[4], eventsButtonList_y[4];
// Guards the one-time part of s_setup_plot_axis_menus; a second pass would add the callbacks and
// the blank entry's buttons again.
bool s_events_ready = false;
char s_none[] = "<none>";

// The client data is the probe name that setup_button registered with the button. The label is
// switched on here because s_blank_slot_menu may have switched it off.
void s_cb_setup_xaxis_slot_menu(Widget, XtPointer client, XtPointer)
{
    s_cb_setup_axis_slot_menu(0, static_cast<const char *>(client));
    XtSetSensitive(plotShell->xControlMinorOptionMenu_label, True);
}

void s_cb_setup_yaxis_slot_menu(Widget, XtPointer client, XtPointer)
{
    s_cb_setup_axis_slot_menu(1, static_cast<const char *>(client));
    XtSetSensitive(plotShell->yControlMinorOptionMenu_label, True);
}

// Showing the placeholder leaves no field name of an earlier metric on display. The menu is
// switched on again by s_cb_setup_axis_slot_menu, its label by the callers of that function.
void s_blank_slot_menu(Widget om, Widget placeholder, Widget label)
{
    XtVaSetValues(om, XmNmenuHistory, placeholder, XmNsensitive, False, NULL);
    XtSetSensitive(label, False);
}

void s_cb_blank_xaxis_slot_menu(Widget, XtPointer, XtPointer)
{
    s_blank_slot_menu(plotShell->xControlMinorOptionMenu, plotShell->xNoSlotButton,
                      plotShell->xControlMinorOptionMenu_label);
}

void s_cb_blank_yaxis_slot_menu(Widget, XtPointer, XtPointer)
{
    s_blank_slot_menu(plotShell->yControlMinorOptionMenu, plotShell->yNoSlotButton,
                      plotShell->yControlMinorOptionMenu_label);
}

// The label text is the callback's client data: it must outlive the use
// of the button (probe names of the loaded trace, or "<none>").
void setup_button(Widget w, char *label, XtCallbackProc cb)
{
    xmisc_set_label(w, label);
    // Every set-up comes through here, so without the removal callbacks would pile up, with old
    // probe names as client data. It also takes the blanking callback of the first set-up off the
    // event buttons; the latency and position buttons keep theirs.
    XtRemoveAllCallbacks(w, XmNactivateCallback);
    XtAddCallback(w, XmNactivateCallback, cb, label);
}

// A missing probe yields a static string, so the result can serve as client data in either case.
// The cast is there because the label parameter and XtPointer are not const.
char *s_probe_name(xylu_probe *p) { return p ? const_cast<char *>(xylu_probe_name(p)) : s_none; }

// The set-up fills a field menu for an event metric: its "Field:" label
// comes on with it, as when the event entry is chosen. The x controls of a
// histogram stay off (the tab form turned them off).
void s_fill_slot_menu(int axis, char *probe_name)
{
    s_cb_setup_axis_slot_menu(axis, probe_name);
    if (axis != 0)
        XtSetSensitive(plotShell->yControlMinorOptionMenu_label, True);
    else if (plotMenu.plot_type == XYL_PLOT_SCATTER)
        XtSetSensitive(plotShell->xControlMinorOptionMenu_label, True);
}

}  // namespace

// Axis 0 works on the x widgets; 1 and 2 share the y widgets and differ in the remembered choice
// they look up and in the default.
void s_cb_setup_axis_slot_menu(int axis, const char *probe_name)
{
    if (!plotShell)
        return;
    bool is_x = axis == 0;
    std::vector<Widget> &list = is_x ? slotsButtonList_x : slotsButtonList_y;
    Widget menu = is_x ? plotShell->xControlMinorMenu : plotShell->yControlMinorMenu;
    Widget om = is_x ? plotShell->xControlMinorOptionMenu : plotShell->yControlMinorOptionMenu;
    if (list.empty()) {
        std_buttoncount = 7;
        for (const char *n : std_label_list)
            list.push_back(XtVaCreateManagedWidget(n, xmPushButtonWidgetClass, menu, NULL));
    }
    // With no name, no loaded trace or no such probe, n stays 0 and only the standard entries are
    // offered.
    xylu_probe *probe = probe_name && G_tfp ? xylu_probe_by_name(G_tfp, probe_name) : nullptr;
    int n = probe ? xylu_probe_data_field_count(probe) : 0;
    // Field k, counted from 1, sits at position 6 + k. With n = 3 the list grows to at least 10,
    // fields take positions 7 to 9, and anything from 10 on is left from a larger probe and gets
    // unmanaged. The "tmp" label is replaced in the loop below.
    while ((int)list.size() < n + 7)
        list.push_back(XtVaCreateManagedWidget("tmp", xmPushButtonWidgetClass, menu, NULL));
    for (int k = 1; k <= n; k++) {
        const char *fname = xylu_probe_data_name_by_index(probe, k);
        xmisc_set_label(list[(size_t)(6 + k)], fname ? fname : "");
        XtManageChild(list[(size_t)(6 + k)]);
    }
    for (size_t i = (size_t)(n + 7); i < list.size(); i++)
        XtUnmanageChild(list[i]);

    // A remembered choice past this probe's buttons is not used: it is
    // unmanaged here, and the default choice stands in for it.
    MenuItem *cur = plotMenu.get_current_plot_menuitem();
    // The field choice comes from the menu's current entry, so that entry must already be the one
    // being set up.
    Widget choice = cur ? cur->minor(axis) : nullptr;
    if (choice) {
        bool usable = false;
        for (size_t i = 0; i < (size_t)(n + 7) && i < list.size(); i++)
            usable = usable || list[i] == choice;
        if (!usable)
            choice = nullptr;
    }
    // For a probe with fields, axis 1 starts on the first field, position 7; otherwise the default
    // is "time". The fallback is not stored in the entry.
    if (!choice)
        choice = (axis == 1 && n >= 1) ? list[7] : list[1];
    XtVaSetValues(om, XmNmenuHistory, choice, XmNsensitive, True, NULL);
}

// Returns its argument unchanged in every case. The order inside matters: record the original
// buttons, settle the choices, relabel the event buttons, then fill or blank the field menus.
MenuItem *s_setup_plot_axis_menus(MenuItem *item)
{
    if (!item || !plotShell || plotMenu.plot_type == XYL_PLOT_TABLE)
        return item;
    plotShell_s *s = plotShell;
    if (!s_events_ready) {
        s_events_ready = true;
        Widget xs[4] = {s->xLatencyMenuItem, s->xPositionMenuItem, s->xEvent1MenuItem, s->xEvent2MenuItem};
        Widget ys[4] = {s->yLatencyMenuItem, s->yPositionMenuItem, s->yEvent1MenuItem, s->yEvent2MenuItem};
        for (int i = 0; i < 4; i++) {
            eventsButtonList_x[i] = xs[i];
            eventsButtonList_y[i] = ys[i];
            XtAddCallback(xs[i], XmNactivateCallback, s_cb_blank_xaxis_slot_menu, nullptr);
            XtAddCallback(ys[i], XmNactivateCallback, s_cb_blank_yaxis_slot_menu, nullptr);
        }
        // Recording has to come before the sensitivity changes and setup_button calls below,
        // because a recorded button keeps the label and state it has at this moment.
        plotMenu.blank.addMajor(s->xEvent1MenuItem, XYL_PLOT_X);
        plotMenu.blank.addMajor(s->xEvent2MenuItem, XYL_PLOT_X);
        plotMenu.blank.addMajor(s->yEvent1MenuItem, XYL_PLOT_Y);
        plotMenu.blank.addMajor(s->yEvent2MenuItem, XYL_PLOT_Y);
        Widget hx = nullptr, hy = nullptr;
        XtVaGetValues(s->xControlMajorOptionMenu, XmNmenuHistory, &hx, NULL);
        XtVaGetValues(s->yControlMajorOptionMenu, XmNmenuHistory, &hy, NULL);
        plotMenu.blank.major(XYL_PLOT_X) = hx;
        plotMenu.blank.major(XYL_PLOT_Y) = hy;
    }
    yv_interval *iv = item->getDataSet();
    xylu_probe *p1 = iv ? iv->probe1 : nullptr;
    xylu_probe *p2 = iv ? iv->probe2 : nullptr;
    auto type = static_cast<xylview_plottype_t>(plotMenu.plot_type);
    // The pointer is null only for the table, which has returned above; a null widget behind it
    // means nothing was chosen yet, and latency is the default.
    Widget *ym = item->major(type);
    Widget ychoice = ym && *ym ? *ym : s->yLatencyMenuItem;
    Widget xchoice = item->major(XYL_PLOT_X);
    if (!xchoice)
        xchoice = p2 ? s->xEvent2MenuItem : s->xEvent1MenuItem;
    // Latency needs two events, so with one probe both it and the second event fall back to the
    // first event, while a position choice stands. For a fresh entry without probe2, y goes from
    // latency to event 1. Only the local variables change, so the entry keeps its remembered
    // choice.
    if (!p2) {
        XtSetSensitive(s->xEvent2MenuItem, False);
        XtSetSensitive(s->yEvent2MenuItem, False);
        if (xchoice == s->xEvent2MenuItem || xchoice == s->xLatencyMenuItem)
            xchoice = s->xEvent1MenuItem;
        if (ychoice == s->yEvent2MenuItem || ychoice == s->yLatencyMenuItem)
            ychoice = s->yEvent1MenuItem;
    } else {
        // The buttons are shared by all entries, and an earlier one with a single probe may have
        // turned these off.
        XtSetSensitive(s->xEvent2MenuItem, True);
        XtSetSensitive(s->yEvent2MenuItem, True);
    }
    // Setting the menu history does not run the button's activate callback, which is why the field
    // menus are filled explicitly further down.
    XtVaSetValues(s->xControlMajorOptionMenu, XmNmenuHistory, xchoice, NULL);
    XtVaSetValues(s->yControlMajorOptionMenu, XmNmenuHistory, ychoice, NULL);
    setup_button(s->xEvent1MenuItem, s_probe_name(p1), s_cb_setup_xaxis_slot_menu);
    setup_button(s->yEvent1MenuItem, s_probe_name(p1), s_cb_setup_yaxis_slot_menu);
    setup_button(s->xEvent2MenuItem, s_probe_name(p2), s_cb_setup_xaxis_slot_menu);
    setup_button(s->yEvent2MenuItem, s_probe_name(p2), s_cb_setup_yaxis_slot_menu);
    if (xchoice == s->xEvent1MenuItem)
        s_fill_slot_menu(0, s_probe_name(p1));
    else if (xchoice == s->xEvent2MenuItem)
        s_fill_slot_menu(0, s_probe_name(p2));
    else
        s_cb_blank_xaxis_slot_menu(nullptr, nullptr, nullptr);
    // A histogram's metric uses the y widgets but has its own remembered field, under axis 2.
    int yaxis = type == XYL_PLOT_HISTOGRAM ? 2 : 1;
    if (ychoice == s->yEvent1MenuItem)
        s_fill_slot_menu(yaxis, s_probe_name(p1));
    else if (ychoice == s->yEvent2MenuItem)
        s_fill_slot_menu(yaxis, s_probe_name(p2));
    else // a latency or time-order axis shows the placeholder, as when chosen
        s_cb_blank_yaxis_slot_menu(nullptr, nullptr, nullptr);
    return item;
}

void plot_show_tab_form()
{
    // The scatter tab's sensitivity serves as the flag that the page is in use; until
    // s_make_plot_menu_sensitive has set it, nothing is changed here.
    if (!plotShell || !XtIsSensitive(plotShell->plotScatterTab))
        return;
    plotShell_s *s = plotShell;
    Widget gadgets[4] = {s->xControlMajorOptionMenu_label, s->xControlMajorOptionMenu_button,
                         s->xControlMinorOptionMenu_label, s->xControlMinorOptionMenu_button};
    switch (plotMenu.plot_type) {
    case XYL_PLOT_SCATTER:
        for (Widget g : gadgets)
            XtSetSensitive(g, True);
        xmisc_set_label(s->yControlMajorOptionMenu_label, "Y axis");
        break;
    case XYL_PLOT_HISTOGRAM:
        // A histogram has a single metric, chosen through the y controls, so the x controls are
        // turned off until the scatter page is shown again.
        for (Widget g : gadgets)
            XtSetSensitive(g, False);
        xmisc_set_label(s->yControlMajorOptionMenu_label, "Metric");
        break;
    // The table has no axes to choose, so the controls stay as the previous page left them.
    case XYL_PLOT_TABLE:
        break;
    default:
        fprintf(stderr, "Internal Error in plot_update_selected_tab_form () : Unknown plottype encountered (%d)\n",
                plotMenu.plot_type);
        break;
    }
}

void plot_update_selected_tab_form() { s_setup_plot_activity(); }

void s_make_plot_menu_sensitive()
{
    // Does its work only while the scatter tab is insensitive. As that tab is among the widgets
    // switched on, later calls return here and do not disturb what plot_show_tab_form has set for
    // the page.
    if (!plotShell || XtIsSensitive(plotShell->plotScatterTab))
        return;
    plotShell_s *s = plotShell;
    Widget on[] = {s->plotScatterTab, s->plotTableTab, s->plotHistoTab, s->plotIntervalOM_label,
                   s->plotIntervalOM_button, s->doPlotButton, s->xControlMajorOptionMenu_button,
                   s->xControlMinorOptionMenu_button, s->xControlMajorOptionMenu_label,
                   s->xControlMinorOptionMenu_label, s->yControlMajorOptionMenu_label};
    for (Widget w : on)
        XtSetSensitive(w, True);
    xmisc_set_label(s->yControlMajorOptionMenu_label, "Y axis");
    XtSetSensitive(s->yControlMajorOptionMenu_button, True);
    XtSetSensitive(s->yControlMinorOptionMenu_button, True);
    XtSetSensitive(s->yControlMinorOptionMenu_label, True);
    XtSetSensitive(s->printButton, True);
}
