// pending.h: a record of the calls made to the dataset and plot-menu
// operations (collect_activity, plot_collect_singleton,
// PlotMenu::remove_plot_menuitem, PlotMenu::update_plot_menuitem): each
// records its call here before its work, so that the callers can be
// followed.
#ifndef XYLVIEW_PENDING_H
#define XYLVIEW_PENDING_H

#include <string>
#include <vector>

struct pending_call {
    std::string op;   // the operation's name
    const void *arg;  // its argument (an interval definition), or null
};

void pending_record(const char *op, const void *arg);
const std::vector<pending_call> &pending_calls();
void pending_clear();

#endif
