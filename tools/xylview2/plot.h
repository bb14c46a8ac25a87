// plot.h: the plot window's dataset menu, drawing, picking and tab forms.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_PLOT_H
#define XYLVIEW_PLOT_H

#include <X11/Intrinsic.h>

// The plot window's dataset menu (its entries and remembered axis
// choices come with the dataset menu's own work).
class PlotMenu {
public:
    // Takes the plot type from the tab on top.
    void set_plot_type();
};

extern PlotMenu plotMenu;

void plot_pick_activity(Widget w, XEvent *event, String *params, Cardinal *num_params);
void plot_hstat_hide();
void plot_show_tab_form();
void plot_update_selected_tab_form();

#endif
