// plot.cpp: the plot window's dataset menu, drawing, picking and tab forms.
//
// The dataset menu's entries come with the dataset work; until then
// remove_plot_menuitem and update_plot_menuitem record their calls
// (pending.h) and do nothing else.
#include "plot.h"

#include <Xm/List.h>

#include "aspec.h"
#include "pending.h"
#include "xylview_globals.h"

PlotMenu plotMenu;

void PlotMenu::set_plot_type() {}

void PlotMenu::remove_plot_menuitem(yv_interval *iv) { pending_record("remove_plot_menuitem", iv); }

void PlotMenu::update_plot_menuitem(yv_interval *iv) { pending_record("update_plot_menuitem", iv); }

void plot_pick_activity(Widget, XEvent *, String *, Cardinal *) {}
void plot_hstat_hide() {}
void plot_show_tab_form() {}
void plot_update_selected_tab_form() {}

void plot_update_interval_list(yv_interval *iv)
{
    int p = aspec_position_of(iv);
    if (p == 0)
        return;
    if (plotShell && plotShell->plotCollectList) {
        XmString s = XmStringCreateLocalized(iv->name ? iv->name : const_cast<char *>(""));
        XmListReplaceItemsPos(plotShell->plotCollectList, &s, 1, p);
        XmStringFree(s);
    }
    plotMenu.update_plot_menuitem(iv);
}
