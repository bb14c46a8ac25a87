// select_xfixture.h: the viewer's windows with a trace loaded onto the
// timeline as a load does (model, graph data, axes, the data-field union,
// the event table, the navigation list, the selection with event 0
// current), for the X tests of picking, the table, navigation and
// bookmarks.
#ifndef XYLVIEW_SELECT_XFIXTURE_H
#define XYLVIEW_SELECT_XFIXTURE_H

#include <string>

#include "xylu_api.h"

// Builds the windows (once), drops the trace loaded before (as an unload
// does: cell buffers, model, bookmark buttons) and loads path.
bool sel_load(const std::string &path, int start_vid = 0);
// Drops the loaded trace.
void sel_unload();
// The pixel of event i's point on the timeline graph.
bool sel_event_pixel(int i, int *x, int *y);
// The text of cell (row, column) of the event table ("" for none).
std::string sel_cell(int row, int column);
int sel_rows();
// The pixel width of event-table column c as set (0 hidden).
int sel_column_width(int c);

#endif
