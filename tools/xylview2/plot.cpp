// plot.cpp: the plot window's dataset menu, drawing, picking and tab forms.
#include "plot.h"

PlotMenu plotMenu;

void PlotMenu::set_plot_type() {}

void plot_pick_activity(Widget, XEvent *, String *, Cardinal *) {}
void plot_hstat_hide() {}
void plot_show_tab_form() {}
void plot_update_selected_tab_form() {}
