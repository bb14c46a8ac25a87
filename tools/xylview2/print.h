// print.h: printing the timeline graph, the plot graph and the latency
// report from the two Print dialogs (xtable_print is declared in xtable.h).
#ifndef XYLVIEW_PRINT_H
#define XYLVIEW_PRINT_H

#include <X11/Intrinsic.h>

#include <cstdio>

// Writes graph as PostScript into file through XrtDrawPS: a letter page
// (8.5 x 11 inches), 0.25-inch margins, the graph scaled by scale (<= 0
// means 1.0). mode (0 timeline, 1 plot graph) and the flag are the
// callers' and do not change the page. Returns the kit's result.
int ps_draw(FILE *file, Widget graph, void *unused, short mode, int flag, double scale);

// Where the latency report's file comes from: the table unit's
// table_get_filename, unless a test names its own report.
extern const char *(*print_report_file)();

// Sets w's label to text (a compound string of the default character set).
void s_setLabel(Widget w, const char *text);

#endif
