// plot.h: the plot window's dataset menu, drawing, picking and tab forms.
#ifndef XYLVIEW_PLOT_H
#define XYLVIEW_PLOT_H

#include <X11/Intrinsic.h>

struct yv_interval;

// The plot window's dataset menu (its entries and remembered axis
// choices come with the dataset menu's own work).
class PlotMenu {
public:
    // Takes the plot type from the tab on top.
    void set_plot_type();
    // Removes every entry of iv's dataset.
    void remove_plot_menuitem(yv_interval *iv);
    // Relabels every entry of iv after its name changed.
    void update_plot_menuitem(yv_interval *iv);
};

extern PlotMenu plotMenu;

void plot_pick_activity(Widget w, XEvent *event, String *params, Cardinal *num_params);
void plot_hstat_hide();
void plot_show_tab_form();
void plot_update_selected_tab_form();
// After iv's name changed: its entry of the interval list (at iv's
// position in G_intervals) shows the new name, and its plot menu entries
// are relabelled. Nothing when iv is not in G_intervals.
void plot_update_interval_list(yv_interval *iv);

#endif
